#!/usr/bin/env bash
# Builds everything and runs every test:
#   1. the native 64-bit build (plug-ins, unit tests, host-level test program, benchmarks);
#   2. the suite again under clang's address and undefined-behaviour sanitizers with a bounded
#      fuzzing run (build-san), and the threaded cases under ThreadSanitizer (build-tsan);
#      SANITIZE=0 leaves both out (fuzzing alone still runs); FUZZ_SECONDS sets the fuzzing time
#      per target (0 skips it);
#   3. the 32-bit Linux plug-ins and their smoke test (build-i386); CROSS=0 leaves 3 and 4 out;
#      the Windows codecs and wine prefix that 4 needs are prepared in the background from the
#      start, at the lowest priority, in the time the other stages leave a core idle (their
#      tests wait on threads and windows), and 4 waits for them;
#   4. the Windows x64 and x86 plug-ins, cross-built, and their smoke tests under wine
#      (build-win64, build-win32); 3 and 4 check that the code builds, links, exports and loads
#      there, so they compile the library in larger unity batches (ZELMO_UNITY_BATCH) and at -O0
#      (32-bit Linux) or -O1 (Windows, whose archiver and linker take minutes over -O0 objects)
#      (ZELMO_OPTIMISATION), where the native build keeps -O3;
#   5. CTest in the native build: unit tests, host-level tests, smoke tests, the Ardour session
#      test and the instruction-count gate. It runs last, so its summary closes the output.
# Before all of them, the include direction between the source folders (scripts/check_includes.py,
# with its own self-test) and the sources' format (scripts/format_all.sh --check, against
# .clang-format): a change that breaks either fails at once, before anything is built.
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
# stage_time NAME SECONDS: one line of the list.
stage_time() {
    STAGE_TIMES+=("$(printf '%-40s %4d min %02d s' "$1" $(( $2 / 60 )) $(( $2 % 60 )))")
}
# Each stage's output is kept in test-logs/; when a stage fails, the last lines of the command's
# output say which stage, which CTest test or shard and which case failed (scripts/failure_summary.sh),
# instead of leaving the cause thousands of lines up.
LOG_DIR="$PWD/test-logs"
mkdir -p "$LOG_DIR"
# run_logged NAME COMMAND...: runs the command with its output shown and kept; on failure prints
# where it failed and exits with its status.
run_logged() {
    local name="$1"; shift
    local log="$LOG_DIR/$(printf '%s' "$name" | tr -c 'A-Za-z0-9' '-').log"
    set +e
    "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    set -e
    if [ "$status" != 0 ]; then
        echo
        echo "== FAILED: the stage \"$name\" (exit $status); the full output is in $log"
        scripts/failure_summary.sh "$log"
        exit "$status"
    fi
}
stage() {
    local name="$1" start=$SECONDS; shift
    run_logged "$name" "$@"
    stage_time "$name" $(( SECONDS - start ))
}
# The Windows prerequisites in the background: they depend on nothing of the project. Every
# package is installed first, in the foreground, so that no two apt runs meet; the background job
# only fetches sources and builds. Its output goes to a log that the Windows stage prints.
CROSS_PREP_PID=""
CROSS_PREP_LOG="build-win64/prepare.log"
start_cross_prep() {
    scripts/setup_i386.sh
    scripts/setup_windows.sh packages
    mkdir -p build-win64
    # A session of its own, so that an early end of this script stops the whole job. Where the
    # kernel groups each session's processes for scheduling (autogroup), a nice value counts only
    # within the group: the new session's group gets the lowest priority itself.
    setsid bash -c 'start=$SECONDS
        echo 19 > /proc/self/autogroup 2>/dev/null || true
        SKIP_PACKAGES=1 nice -n 19 scripts/build_windows.sh all --prepare || exit
        echo "$(( SECONDS - start ))" > "$0.seconds"' "$CROSS_PREP_LOG" > "$CROSS_PREP_LOG" 2>&1 &
    CROSS_PREP_PID=$!
}
stop_cross_prep() {
    if [ -n "$CROSS_PREP_PID" ]; then
        kill -- "-$CROSS_PREP_PID" 2>/dev/null || true
    fi
}
wait_cross_prep() {
    local status=0
    wait "$CROSS_PREP_PID" || status=$?
    CROSS_PREP_PID=""
    echo "== Windows prerequisites, prepared in the background (log: $CROSS_PREP_LOG)"
    grep -E "^(Building|Fetching|Windows)" "$CROSS_PREP_LOG" || true
    if [ "$status" != 0 ]; then
        tail -n 40 "$CROSS_PREP_LOG"
        echo "preparing the Windows builds failed (exit $status)" >&2
        return 1
    fi
    local seconds; seconds="$(cat "$CROSS_PREP_LOG.seconds")"
    stage_time "Windows prerequisites (background)" "$seconds"
}
windows_stage() {
    wait_cross_prep
    env ZELMO_OPTIMISATION=-O1 ZELMO_UNITY_BATCH=24 scripts/build_windows.sh all
}

native_build() {
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$BUILD_DIR" -j "$JOBS"
}

stage "include direction" scripts/check_includes.py --self-test
stage "format" scripts/format_all.sh --check

if [ "${CROSS:-1}" != 0 ]; then
    trap stop_cross_prep EXIT
    start_cross_prep
fi

stage "native build" native_build

if [ "${SANITIZE:-1}" != 0 ]; then
    stage "address/undefined sanitizers, fuzzing" env FUZZ_SECONDS="$FUZZ_SECONDS" scripts/sanitize.sh
    stage "ThreadSanitizer" scripts/tsan.sh
elif [ "$FUZZ_SECONDS" != 0 ]; then
    stage "fuzzing" scripts/fuzz.sh "$FUZZ_SECONDS"
fi

if [ "${CROSS:-1}" != 0 ]; then
    stage "32-bit Linux build and smoke tests" env ZELMO_OPTIMISATION=-O0 ZELMO_UNITY_BATCH=24 scripts/build_i386.sh
    stage "Windows builds and smoke tests" windows_stage
fi

echo "== Stage times (the native CTest run follows; CTest reports its own time last)"
printf '   %s\n' "${STAGE_TIMES[@]}"
printf '   before CTest: %d min %02d s\n' $(( SECONDS / 60 )) $(( SECONDS % 60 ))

# The editor tests need a display: CTest runs under an Xvfb server of its own (and each editor
# shard under one of its own). The tests run side by side, two per core, as they mostly wait on
# rendering threads and the window; the editor's shards have the machine to themselves
# (RUN_SERIAL).
run_logged "native CTest run" scripts/with_xvfb.sh ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 900 -j "$(( JOBS * 2 ))"
