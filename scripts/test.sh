#!/usr/bin/env bash
# Builds everything and runs every test:
#   1. the native 64-bit build (plug-ins, unit tests, host-level test program, benchmarks);
#   2. the suite again under clang's address and undefined-behaviour sanitizers with a bounded
#      fuzzing run (build-san), and the threaded cases under ThreadSanitizer (build-tsan);
#      SANITIZE=0 leaves both out (fuzzing alone still runs); FUZZ_SECONDS sets the fuzzing time
#      per target (0 skips it);
#   3. the 32-bit Linux plug-ins and their smoke test (build-i386); CROSS=0 leaves 3 and 4 out;
#   4. the Windows x64 and x86 plug-ins, cross-built, and their smoke tests under wine
#      (build-win64, build-win32); 3 and 4 check that the code builds, links, exports and loads
#      there, and compile at -O1 (ZELMO_OPTIMISATION) where the native build keeps -O3;
#   5. CTest in the native build: unit tests, host-level tests, smoke tests, the Ardour session
#      test and the instruction-count gate. It runs last, so its summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
BUILD_DIR="${BUILD_DIR:-build}"
export JOBS="${JOBS:-$(nproc)}"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}"

# Each stage's wall-clock time, listed before the last stage so that CTest's summary still closes
# the output.
STAGE_TIMES=()
stage() {
    local name="$1" start=$SECONDS; shift
    "$@"
    STAGE_TIMES+=("$(printf '%-40s %4d min %02d s' "$name" $(( (SECONDS - start) / 60 )) $(( (SECONDS - start) % 60 )))")
}
native_build() {
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$BUILD_DIR" -j "$JOBS"
}

stage "native build" native_build

if [ "${SANITIZE:-1}" != 0 ]; then
    stage "address/undefined sanitizers, fuzzing" env FUZZ_SECONDS="$FUZZ_SECONDS" scripts/sanitize.sh
    stage "ThreadSanitizer" scripts/tsan.sh
elif [ "$FUZZ_SECONDS" != 0 ]; then
    stage "fuzzing" scripts/fuzz.sh "$FUZZ_SECONDS"
fi

if [ "${CROSS:-1}" != 0 ]; then
    stage "32-bit Linux build and smoke tests" env ZELMO_OPTIMISATION=-O1 scripts/build_i386.sh
    stage "Windows builds and smoke tests" env ZELMO_OPTIMISATION=-O1 scripts/build_windows.sh all
fi

echo "== Stage times (the native CTest run follows; CTest reports its own time last)"
printf '   %s\n' "${STAGE_TIMES[@]}"
echo "   before CTest: $(( SECONDS / 60 )) min $(( SECONDS % 60 )) s"

# The editor tests need a display: CTest runs under an Xvfb server of its own (and each editor
# shard under one of its own). The tests run side by side, two per core, as they mostly wait on
# rendering threads and the window; the editor's shards have the machine to themselves
# (RUN_SERIAL).
scripts/with_xvfb.sh ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 900 -j "$(( JOBS * 2 ))"
