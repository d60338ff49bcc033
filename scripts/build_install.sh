#!/usr/bin/env bash
# Builds the VST3 and VST2 plug-ins and installs them where Linux hosts look:
# ~/.vst3/"Zelmo2 free(x64).vst3" and ~/.vst/"Zelmo2 free(x64).so".
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
BUILD_DIR="${BUILD_DIR:-build}"
JOBS="${JOBS:-$(nproc)}"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS" --target Zelmo2_VST3 Zelmo2_VST
cmake --install "$BUILD_DIR"

echo "Installed:"
echo "  VST3: ${HOME}/.vst3/Zelmo2 free(x64).vst3"
echo "  VST2: ${HOME}/.vst/Zelmo2 free(x64).so"
