#!/usr/bin/env bash
# Installs every Debian package the build and the tests need; packages already present are skipped.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache patch
    clang-14 libclang-rt-14-dev lld-14 clang-format-14
    juce-modules-source fst-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev libreaderwriterqueue-dev
    ardour python3 valgrind stress-ng
    avldrums.lv2 dragonfly-reverb-lv2
    libxtst-dev xvfb xdotool imagemagick tesseract-ocr x11-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# npm fetches the editor's typefaces. Debian's npm package conflicts with a Node.js that brings
# its own npm (as NodeSource's does), so it is installed only where no npm is on the PATH.
if ! command -v npm > /dev/null; then
    missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
else
    echo "All build packages are present."
fi

# The editor's typefaces are fetched, not committed (resources/fonts/).
"$(dirname "$0")/fetch_fonts.sh"
