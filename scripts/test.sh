#!/usr/bin/env bash
# Builds everything (plug-ins, unit tests, host-level test program, benchmarks) and runs every
# test: the suite under clang's sanitizers with a bounded fuzzing run (build-san, build-tsan),
# then the unit tests on the built classes, the host-level tests on the built plug-in files and
# the Ardour session test. FUZZ_SECONDS sets the fuzzing time per target (0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
BUILD_DIR="${BUILD_DIR:-build}"
JOBS="${JOBS:-$(nproc)}"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS"

# The unit and host-level tests again under address and undefined-behaviour sanitizers, with the
# fuzz regressions and FUZZ_SECONDS of fuzzing per target; the threaded cases under
# ThreadSanitizer. SANITIZE=0 leaves both out (fuzzing alone still runs).
if [ "${SANITIZE:-1}" != 0 ]; then
    FUZZ_SECONDS="$FUZZ_SECONDS" scripts/sanitize.sh
    scripts/tsan.sh
elif [ "$FUZZ_SECONDS" != 0 ]; then
    scripts/fuzz.sh "$FUZZ_SECONDS"
fi

ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 900
