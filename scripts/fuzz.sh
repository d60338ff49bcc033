#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) in build-fuzz,
# replays the committed regression inputs, then fuzzes each target for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 60]. Fails on any crash, leak, sanitizer
# report or timeout; the failing input is left in build-fuzz/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${1:-60}"
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${JOBS:-$(nproc)}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"

CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DZELMO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$JOBS" --target fuzz_state fuzz_sample_reader

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp"

artifacts="$BUILD_DIR/fuzz-artifacts"
mkdir -p "$artifacts"
status=0

for target in fuzz_state fuzz_sample_reader; do
    binary="$BUILD_DIR/fuzz/$target"
    regressions=(fuzz/regressions/$target/*)

    if [ -e "${regressions[0]}" ]; then
        echo "== $target: replaying ${#regressions[@]} regression input(s)"
        "$binary" -rss_limit_mb=4096 "${regressions[@]}" || status=1
    fi

    # The seed corpus stays as committed; new inputs go to a scratch corpus in the build folder.
    work="$BUILD_DIR/fuzz-corpus/$target"
    mkdir -p "$work"
    echo "== $target: fuzzing for $SECONDS_PER_TARGET s"
    rc=0
    "$binary" -max_total_time="$SECONDS_PER_TARGET" -timeout=25 -rss_limit_mb=4096 -max_len=65536 \
              -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
              "$work" "fuzz/corpus/$target" > "$BUILD_DIR/$target.log" 2>&1 || rc=$?
    grep -E "INITED|DONE|ERROR|SUMMARY|stat::number_of_executed_units|stat::average_exec_per_sec" "$BUILD_DIR/$target.log" || true

    if [ "$rc" -ne 0 ]; then
        echo "$target FAILED (exit $rc): see $BUILD_DIR/$target.log and $artifacts/" >&2
        status=1
    fi
done

exit $status
