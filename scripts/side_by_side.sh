#!/usr/bin/env bash
# The plug-in side by side with the peers from Debian (bench/SideBySide.cpp), pinned to one core:
#
#   scripts/side_by_side.sh quiet [rounds]   the others left as they are (default 7 rounds)
#   scripts/side_by_side.sh busy [rounds]    every other core kept busy by stress-ng meanwhile
#   scripts/side_by_side.sh memory [seconds] resident memory added to a bare host after `seconds`
#                                            (default 300) of the everything-on pattern, the
#                                            plug-in and the drum sampler peer at 48 and 192 kHz
#
# BUILD_DIR (default build, a Release build) holds the built VST3; CORE (default 0) is the core
# the benchmark runs on. Timings on a machine that other work shares are noisy: the load average
# is printed before and after.
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-quiet}"
BUILD_DIR="${BUILD_DIR:-build}"
CORE="${CORE:-0}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-3}" --target zelmo2_side_by_side > /dev/null
bench="$BUILD_DIR/bench/zelmo2_side_by_side"
vst3="$BUILD_DIR/Zelmo2_artefacts/Release/VST3/Zelmo2 free(x64).vst3"

case "$mode" in
    quiet)
        taskset -c "$CORE" "$bench" "$vst3" "${2:-7}"
        ;;
    busy)
        if ! command -v stress-ng > /dev/null; then
            echo "side by side: stress-ng is not installed (scripts/setup.sh installs it)" >&2
            exit 77
        fi
        others=$(seq 0 $(($(nproc) - 1)) | grep -vx "$CORE" | paste -sd, -)
        if [ -z "$others" ]; then
            echo "side by side: one core only, nothing to keep busy" >&2
            exit 77
        fi
        stress-ng --cpu "$(($(nproc) - 1))" --taskset "$others" --quiet &
        stress=$!
        trap 'kill "$stress" 2> /dev/null || true; wait "$stress" 2> /dev/null || true' EXIT
        echo "every core but $CORE busy (stress-ng --cpu $(($(nproc) - 1)) on $others)"
        taskset -c "$CORE" "$bench" "$vst3" "${2:-7}"
        ;;
    memory)
        for rate in 48000 192000; do
            taskset -c "$CORE" "$bench" --memory "$vst3" "$rate" "${2:-300}"
            taskset -c "$CORE" "$bench" --memory-peer "$rate" "${2:-300}"
        done
        ;;
    *)
        echo "usage: $0 quiet|busy [rounds] | memory [seconds]" >&2
        exit 2
        ;;
esac
