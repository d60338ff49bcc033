# Sourced by scripts/fuzz.sh and scripts/sanitize.sh: configures the clang folder that builds every
# target with address and undefined-behaviour sanitizers and the libFuzzer targets with them, so
# that JUCE is compiled with the sanitizers once for both. Sets SAN_BUILD_DIR.
SAN_BUILD_DIR="${SAN_BUILD_DIR:-${FUZZ_BUILD_DIR:-build-san}}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"

# Line tables are enough for symbolised reports and keep the objects small; lld links the
# instrumented plug-in files in seconds where GNU ld takes minutes.
san_flags="-O1 -gline-tables-only -DNDEBUG"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$SAN_BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$san_flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$san_flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
    -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld \
    -DZELMO_SANITIZE=ON -DZELMO_FUZZ=ON > "${SAN_CONFIGURE_LOG:-/dev/null}"

# A report ends the run with a failure. UBSan's checks stay recoverable so that its suppressions
# (reports inside JUCE) apply; halt_on_error stops at the first one that is not suppressed.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/ubsan.supp"
