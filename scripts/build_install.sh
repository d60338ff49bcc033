#!/usr/bin/env bash
# Builds the plug-ins and installs them where Linux hosts look.
#   scripts/build_install.sh          the 64-bit Linux files:
#                                       ~/.vst3/"Zelmo2 free(x64).vst3", ~/.vst/"Zelmo2 free(x64).so"
#   scripts/build_install.sh --all    all eight files: the above, the 32-bit Linux files
#                                       (~/.vst3/"Zelmo2 free.vst3", ~/.vst/"Zelmo2 free.so"),
#                                     and the Windows x64 and x86 files, cross-built and copied to
#                                     dist/windows/x64 and dist/windows/x86 (nothing is installed
#                                     for them here: copy them to a Windows machine).
set -euo pipefail
cd "$(dirname "$0")/.."

all=0
case "${1:-}" in
    "") ;;
    --all) all=1 ;;
    *) echo "usage: $0 [--all]" >&2; exit 2 ;;
esac

scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
BUILD_DIR="${BUILD_DIR:-build}"
export JOBS="${JOBS:-$(nproc)}"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS" --target Zelmo2_VST3 Zelmo2_VST
cmake --install "$BUILD_DIR"

echo "Installed:"
echo "  VST3 (64-bit Linux): ${HOME}/.vst3/Zelmo2 free(x64).vst3"
echo "  VST2 (64-bit Linux): ${HOME}/.vst/Zelmo2 free(x64).so"

if [ "$all" = 1 ]; then
    BUILD_DIR=build-i386 scripts/build_i386.sh --install --no-test
    echo "  VST3 (32-bit Linux): ${HOME}/.vst3/Zelmo2 free.vst3"
    echo "  VST2 (32-bit Linux): ${HOME}/.vst/Zelmo2 free.so"

    scripts/build_windows.sh all --no-test
    for arch in x64 x86; do
        bits=64; [ "$arch" = x86 ] && bits=32
        name="Zelmo2 free"; [ "$arch" = x64 ] && name="Zelmo2 free(x64)"
        out="dist/windows/$arch"
        rm -rf "$out" && mkdir -p "$out"
        cp -R "build-win$bits/Zelmo2_artefacts/Release/VST3/$name.vst3" "$out/"
        cp "build-win$bits/Zelmo2_artefacts/Release/VST/$name.dll" "$out/"
        echo "  Windows $arch: $out/$name.vst3 (VST3 bundle), $out/$name.dll (VST2)"
    done
fi
