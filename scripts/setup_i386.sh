#!/usr/bin/env bash
# Installs what the 32-bit Linux (i386) build of the plug-ins and the smoke host needs: the
# multilib compiler and the i386 development files of the libraries the plug-in links (codecs,
# FreeType, ALSA). JUCE loads X11 at run time and only needs its headers, which the 64-bit
# packages from scripts/setup.sh already provide. qemu-user runs the 32-bit smoke host where the
# kernel has no 32-bit support (scripts/smoke_i386.sh picks it only then; no binfmt handler is
# registered). Packages already present are skipped.
set -euo pipefail

setup_i386() {
    local packages=(
        g++-multilib
        libfreetype-dev:i386 libasound2-dev:i386
        libflac-dev:i386 libvorbis-dev:i386 libogg-dev:i386
        libpng-dev:i386 libjpeg-dev:i386 zlib1g-dev:i386
        qemu-user
    )
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"

    local added_arch=0
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "Adding the i386 architecture to dpkg"
        $sudo dpkg --add-architecture i386
        added_arch=1
    fi

    local missing=()
    local p
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done

    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
    elif [ "$added_arch" = 1 ]; then
        $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
    else
        echo "All i386 build packages are present."
    fi
}

setup_i386
