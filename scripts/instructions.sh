#!/usr/bin/env bash
# Counts what a fixed render of bench/InstructionRender.cpp costs per second of audio, whatever
# the machine's load:
#
#   scripts/instructions.sh [scene [block]]           instructions (callgrind), the render alone
#   scripts/instructions.sh --cache [scene [block]]   instructions, data reads and writes and
#                                                     their first- and last-level cache misses
#                                                     (cachegrind's simulation of this machine's
#                                                     caches)
#
# scene: everything (default), pattern, busiest, idle, fresh, fresh-default (see the program's
# comment); block: another block size. SECONDS_OF_AUDIO (default 4) seconds are counted. Cachegrind
# counts the whole run, set-up included: the script runs it for that long and for twice as long
# and gives the difference: that many seconds of the render alone. BUILD_DIR (default build)
# holds a Release build.
set -euo pipefail
cd "$(dirname "$0")/.."

cache=0
if [ "${1:-}" = "--cache" ]; then
    cache=1
    shift
fi
scene="${1:-everything}"
block="${2:-}"
seconds="${SECONDS_OF_AUDIO:-4}"
BUILD_DIR="${BUILD_DIR:-build}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"

if ! command -v valgrind > /dev/null 2>&1; then
    echo "instructions: valgrind is not installed (scripts/setup.sh installs it)" >&2
    exit 77
fi
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-3}" --target zelmo2_instruction_render > /dev/null
render="$BUILD_DIR/bench/zelmo2_instruction_render"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$cache" = 0 ]; then
    valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no --toggle-collect=zelmo2RenderSeconds \
        --callgrind-out-file="$work/out" "$render" "$seconds" "$scene" $block > "$work/log" 2>&1 || { cat "$work/log" >&2; exit 2; }
    total=$(sed -n 's/^totals:[[:space:]]*\([0-9][0-9]*\).*/\1/p' "$work/out" | head -n 1)
    echo "$scene${block:+, $block-sample blocks}: $((total / seconds)) instructions per second of audio"
    exit 0
fi

# Ir, I1mr, ILmr, Dr, D1mr, DLmr, Dw, D1mw, DLmw of a whole run.
totals() {
    valgrind --tool=cachegrind --cache-sim=yes --cachegrind-out-file="$work/out.$1" "$render" "$1" "$scene" $block > "$work/log" 2>&1 \
        || { cat "$work/log" >&2; exit 2; }
    sed -n 's/^summary:[[:space:]]*//p' "$work/out.$1"
}
short=($(totals "$seconds"))
long=($(totals "$((2 * seconds))"))
per() { echo $(((long[$1] - short[$1]) / seconds)); }
echo "$scene${block:+, $block-sample blocks}, per second of audio (cachegrind, the difference of ${seconds} s and $((2 * seconds)) s renders):"
echo "  instructions $(per 0); data reads $(per 3), first-level misses $(per 4), last-level misses $(per 5);"
echo "  data writes $(per 6), first-level misses $(per 7), last-level misses $(per 8)"
