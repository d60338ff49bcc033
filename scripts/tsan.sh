#!/usr/bin/env bash
# The cases that drive the audio, message and host threads together (tests/unit/test_threads_*.cpp)
# under clang's ThreadSanitizer, in build-tsan: builds only the plug-in's library and that test
# program. Any race report that tests/tsan.supp does not list fails the run.
# Usage: scripts/tsan.sh   (JOBS; TSAN_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${TSAN_BUILD_DIR:-build-tsan}"
JOBS="${JOBS:-$(nproc)}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"

# This build compiles each source file on its own (no precompiled headers, no unity batches): a
# file that does not include what it uses fails here (cmake/BuildCost.cmake), and the functions
# that tests/tsan.supp names keep their own frames instead of being inlined into a neighbour of
# their unity batch, where line tables alone would report them by their short names.
flags="-O1 -gline-tables-only -DNDEBUG"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DZELMO_SANITIZE=thread -DZELMO_PER_FILE=ON > /dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target zelmo2_thread_tests

# Each case runs a few times: a race shows only when the threads meet in it.
export TSAN_OPTIONS="halt_on_error=1:report_signal_unsafe=0:suppressions=$PWD/tests/tsan.supp"
"$BUILD_DIR/zelmo2_thread_tests" --gtest_brief=1 --gtest_filter='PlayingThreads.*:RecordHandOver.*:StepLedThreads.*:ChainerThreads.*:WorkerThreads.*' --gtest_repeat="${TSAN_REPEAT:-3}"
