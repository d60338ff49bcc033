#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) in the
# sanitized folder (build-san, shared with scripts/sanitize.sh), replays the committed regression
# inputs, then fuzzes each target for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 60]; JOBS targets fuzz at a time. Fails on
# any crash, leak, sanitizer report or timeout; the failing input is left in
# build-san/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${1:-60}"
JOBS="${JOBS:-$(nproc)}"
targets=(fuzz_state fuzz_sample_reader fuzz_preset_archive fuzz_vst3_state)

source scripts/sanitized_build.sh
BUILD_DIR="$SAN_BUILD_DIR"
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

artifacts="$BUILD_DIR/fuzz-artifacts"
mkdir -p "$artifacts"
status=0

# The regressions first, one target after another (each input runs once).
for target in "${targets[@]}"; do
    regressions=(fuzz/regressions/$target/*)
    if [ -e "${regressions[0]}" ]; then
        echo "== $target: replaying ${#regressions[@]} regression input(s)"
        "$BUILD_DIR/fuzz/$target" -rss_limit_mb=4096 -timeout=25 "${regressions[@]}" || status=1
    fi
done

# Then each target fuzzes for its full time, as many side by side as there are jobs (each
# libFuzzer run is one thread). The seed corpus stays as committed; new inputs go to a scratch
# corpus in the build folder.
fuzz_one() {
    local target="$1" work="$BUILD_DIR/fuzz-corpus/$1" rc=0
    mkdir -p "$work"
    "$BUILD_DIR/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=25 -rss_limit_mb=4096 -max_len=65536 \
              -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
              "$work" "fuzz/corpus/$target" > "$BUILD_DIR/$target.log" 2>&1 || rc=$?
    echo "$rc" > "$BUILD_DIR/$target.rc"
}
running=0
for target in "${targets[@]}"; do
    echo "== $target: fuzzing for $SECONDS_PER_TARGET s"
    fuzz_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

for target in "${targets[@]}"; do
    echo "== $target"
    grep -E "INITED|DONE|ERROR|SUMMARY|stat::number_of_executed_units|stat::average_exec_per_sec" "$BUILD_DIR/$target.log" || true
    rc="$(cat "$BUILD_DIR/$target.rc" 2>/dev/null || echo 1)"
    if [ "$rc" -ne 0 ]; then
        # The report itself (its stack says whose code), so that a run whose folder is gone
        # still tells what was found.
        first="$(grep -n -m1 -E "==ERROR|runtime error" "$BUILD_DIR/$target.log" | cut -d: -f1 || true)"
        if [ -n "$first" ]; then
            tail -n "+$first" "$BUILD_DIR/$target.log" | head -n 60
        fi
        echo "$target FAILED (exit $rc): see $BUILD_DIR/$target.log and $artifacts/" >&2
        status=1
    fi
done

exit $status
