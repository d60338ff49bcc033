#!/usr/bin/env bash
# The whole test suite under clang's address and undefined-behaviour sanitizers, in build-san
# (the folder the fuzz targets share): builds the plug-in files, the unit tests, the host-level
# test program and the fuzz targets; replays the fuzz regressions and fuzzes each target for
# FUZZ_SECONDS (0 skips it); then runs the unit and host-level tests. Any sanitizer report fails
# the run. Ardour is left out: see the note at the end.
# Usage: scripts/sanitize.sh   (FUZZ_SECONDS, default 30; JOBS; SAN_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS="${JOBS:-$(nproc)}"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}"

source scripts/sanitized_build.sh
cmake --build "$SAN_BUILD_DIR" -j "$JOBS" --target Zelmo2_VST3 Zelmo2_VST zelmo2_unit_tests zelmo2_host \
    fuzz_state fuzz_sample_reader fuzz_preset_archive fuzz_vst3_state

if [ "$FUZZ_SECONDS" != 0 ]; then
    scripts/fuzz.sh "$FUZZ_SECONDS"
fi

# The instrumented host tests run several times slower than the plain ones, and compute most of
# that time: their shards run one per core.
ctest --test-dir "$SAN_BUILD_DIR" --output-on-failure --timeout 2400 -j "$JOBS" -R '^(unit_tests|host_tests)_[0-9]+$'

# Ardour (not instrumented) would need the shared sanitizer runtime preloaded into it and into
# every helper process of the test script, and its own Lua tool does not get through even an empty
# script with that runtime preloaded (no output within 60 s), so that run is not part of this.
