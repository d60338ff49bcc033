#!/usr/bin/env bash
# Counts the instructions of a fixed render (bench/InstructionRender.cpp: everything on, 48 kHz,
# 512-sample blocks, seeded, after the warm-up) under callgrind and compares the count per second
# of audio with bench/instructions_baseline.txt: more than 10 % above it fails, more than 10 %
# below it warns that the baseline is stale. Instruction counts do not depend on the machine's
# load, so the gate is repeatable where timings are not.
#
#   scripts/perf_gate.sh            builds the render program in $BUILD_DIR (default build)
#   ZELMO_RENDER=path/to/zelmo2_instruction_render scripts/perf_gate.sh   uses a built one
#
# Exit status: 0 within the margin (or below it), 1 above it, 77 when valgrind is missing,
# 2 on any other failure.
set -euo pipefail
cd "$(dirname "$0")/.."

BASELINE_FILE="bench/instructions_baseline.txt"
SECONDS_OF_AUDIO=4
BUILD_DIR="${BUILD_DIR:-build}"
RENDER="${ZELMO_RENDER:-}"

if ! command -v valgrind > /dev/null 2>&1; then
    echo "perf gate: valgrind is not installed (scripts/setup.sh installs it); not measured" >&2
    exit 77
fi

if [ -z "$RENDER" ]; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
        cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
    fi
    cmake --build "$BUILD_DIR" -j "${JOBS:-3}" --target zelmo2_instruction_render > /dev/null
    RENDER="$BUILD_DIR/bench/zelmo2_instruction_render"
fi

if [ ! -x "$RENDER" ]; then
    echo "perf gate: no render program at $RENDER" >&2
    exit 2
fi

baseline=$(sed -n 's/^instructions_per_second_of_audio:[[:space:]]*\([0-9][0-9]*\)[[:space:]]*$/\1/p' "$BASELINE_FILE")
if [ -z "$baseline" ]; then
    echo "perf gate: $BASELINE_FILE holds no line 'instructions_per_second_of_audio: N'" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only the render function is counted, on the thread that calls it; set-up and warm-up run
# without instrumentation.
if ! valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
        --toggle-collect=zelmo2RenderSeconds --callgrind-out-file="$work/callgrind.out" \
        "$RENDER" "$SECONDS_OF_AUDIO" > "$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "perf gate: the render failed under callgrind" >&2
    exit 2
fi

total=$(sed -n 's/^totals:[[:space:]]*\([0-9][0-9]*\).*/\1/p' "$work/callgrind.out" | head -n 1)
if [ -z "$total" ] || [ "$total" -eq 0 ]; then
    cat "$work/log" >&2
    echo "perf gate: callgrind counted no instructions in the render" >&2
    exit 2
fi

per_second=$((total / SECONDS_OF_AUDIO))
# Percent change against the baseline, to one decimal place.
change=$(awk -v now="$per_second" -v base="$baseline" 'BEGIN { printf "%+.1f", (now - base) * 100.0 / base }')

echo "instructions per second of audio (everything on, 48 kHz, 512-sample blocks): $per_second"
echo "baseline: $baseline ($change %)"

compiler_now=$(c++ --version 2>/dev/null | head -n 1 || true)
compiler_base=$(sed -n 's/^compiler:[[:space:]]*//p' "$BASELINE_FILE")
if [ -n "$compiler_base" ] && [ "$compiler_now" != "$compiler_base" ]; then
    echo "note: the baseline was measured with '$compiler_base', this is '$compiler_now'"
fi

if [ "$per_second" -gt $((baseline + baseline / 10)) ]; then
    echo "FAIL: the render costs more than 10 % more instructions than the baseline." >&2
    echo "If the extra work is intended, update the baseline in the same change: set the line" >&2
    echo "  instructions_per_second_of_audio: $per_second" >&2
    echo "in $BASELINE_FILE (and its date and compiler lines)." >&2
    exit 1
fi

if [ "$per_second" -lt $((baseline - baseline / 10)) ]; then
    echo "WARNING: the render costs more than 10 % fewer instructions than the baseline, which is stale:"
    echo "  set 'instructions_per_second_of_audio: $per_second' in $BASELINE_FILE to keep the gate tight."
fi
exit 0
