#!/usr/bin/env bash
# Builds the 32-bit Linux (i386) plug-ins and the 32-bit smoke host in build-i386 (or BUILD_DIR)
# and runs the smoke host on both files. With --install it also installs them beside the 64-bit
# files: ~/.vst3/"Zelmo2 free.vst3" and ~/.vst/"Zelmo2 free.so".
#   scripts/build_i386.sh [--install] [--no-test]
# ZELMO_OPTIMISATION (e.g. -O0, as the test command sets it) replaces the Release build's -O3 and
# ZELMO_UNITY_BATCH sets the library's unity batch (default 6); --install always builds with -O3
# and the default batch.
set -euo pipefail
cd "$(dirname "$0")/.."

install=0
run_tests=1
for arg in "$@"; do
    case "$arg" in
        --install) install=1 ;;
        --no-test) run_tests=0 ;;
        *) echo "usage: $0 [--install] [--no-test]" >&2; exit 2 ;;
    esac
done

scripts/setup.sh
scripts/setup_i386.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
BUILD_DIR="${BUILD_DIR:-build-i386}"
JOBS="${JOBS:-$(nproc)}"
optimisation="${ZELMO_OPTIMISATION:-}"
batch="${ZELMO_UNITY_BATCH:-6}"
[ "$install" = 1 ] && optimisation="" && batch=6

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMO_OPTIMISATION="$optimisation" \
    -DZELMO_UNITY_BATCH="$batch" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-linux-i386.cmake" -DZELMO_PLUGINS_ONLY=ON
cmake --build "$BUILD_DIR" -j "$JOBS" --target Zelmo2_VST3 Zelmo2_VST zelmo2_smoke_host

if [ "$run_tests" = 1 ]; then
    # The deadline is for a hang only: the -O0 smoke test takes about 2 minutes on a quiet machine
    # and 5 beside a fully busy one.
    ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 1800
fi

if [ "$install" = 1 ]; then
    cmake --install "$BUILD_DIR"
    echo "Installed:"
    echo "  VST3: ${HOME}/.vst3/Zelmo2 free.vst3"
    echo "  VST2: ${HOME}/.vst/Zelmo2 free.so"
fi
