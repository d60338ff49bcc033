#!/usr/bin/env bash
# Prepares the Windows cross builds (x64 and x86): the mingw-w64 compilers and wine from Debian,
# then the codec libraries JUCE links (png, jpeg, flac, ogg, vorbis), built statically from
# Debian's source packages into build-win64/deps and build-win32/deps. Zlib comes packaged.
# Every step skips what is already there; run it as often as you like.
#   scripts/setup_windows.sh            packages and codecs for both architectures
#   scripts/setup_windows.sh x64        only one architecture's codecs (x64 or x86)
#   scripts/setup_windows.sh packages   only what changes the machine's package state: the
#                                       packages and the deb-src entry for the codecs' sources
# SKIP_PACKAGES=1 leaves the packages out (scripts/test.sh installs them first and builds the
# codecs in the background).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
SRC_DIR="$ROOT/build-win-src"
JOBS="${JOBS:-3}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

install_packages() {
    local packages=(
        g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
        cmake ninja-build pkg-config ccache dpkg-dev
        juce-modules-source fst-dev libreaderwriterqueue-dev
        wine wine64
    )
    # 32-bit Windows programs run in wine's 32-bit loader, a package of the i386 architecture.
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
        NEED_UPDATE=1
    fi
    packages+=(wine32:i386)

    local missing=()
    for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
    if [ ${#missing[@]} -gt 0 ] || [ -n "${NEED_UPDATE:-}" ]; then
        echo "Installing: ${missing[*]}"
        $SUDO apt-get update -qq
        [ ${#missing[@]} -gt 0 ] && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
    fi
    return 0
}

# Source packages need a deb-src entry; add one for the same archive and keyring as the
# binary entries (apt then checks each download against the signed index as usual).
ensure_deb_src() {
    if grep -rqs "^Types:.*deb-src\|^deb-src " /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    echo "Adding a deb-src entry for Debian's source packages"
    $SUDO tee /etc/apt/sources.list.d/zelmo-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $SUDO apt-get update -qq
}

# Source package name and the folder dpkg-source unpacks it to (prefix match).
SOURCES=(libogg libvorbis flac libpng1.6 libjpeg-turbo)

source_dir() { find "$SRC_DIR" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" 2>/dev/null | head -n1; }

# The source packages not unpacked yet, one a line.
missing_sources() {
    local p
    for p in "${SOURCES[@]}"; do
        [ -n "$(source_dir "$p")" ] || echo "$p"
    done
}

fetch_sources() {
    mkdir -p "$SRC_DIR"
    local p
    for p in $(missing_sources); do
        ensure_deb_src
        echo "Fetching the source of $p"
        # apt-get source downloads into the current folder and unpacks with Debian's patches.
        (cd "$SRC_DIR" && apt-get source -qq "$p" >/dev/null)
        [ -n "$(source_dir "$p")" ] || { echo "apt-get source $p unpacked nothing" >&2; exit 1; }
    done
}

# build_codec ARCH NAME [cmake options...]; TARGETS, when set, names the only targets to build
# (all that the package installs must be among them).
build_codec() {
    local arch="$1" name="$2"; shift 2
    local targets=()
    [ -n "${TARGETS:-}" ] && targets=(--target $TARGETS)
    local bits; [ "$arch" = x64 ] && bits=64 || bits=32
    local deps="$ROOT/build-win$bits/deps"
    local stamp="$deps/.built-$name"
    [ -f "$stamp" ] && return 0
    local src; src="$(source_dir "$name")"
    local bld="$ROOT/build-win$bits/deps-build/$name"
    echo "Building $name for Windows $arch"
    rm -rf "$bld"; mkdir -p "$bld"
    cmake -S "$src" -B "$bld" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-$arch.cmake" \
        -DZELMO_WIN_DEPS="$deps" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps" \
        -DCMAKE_PREFIX_PATH="$deps" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
        "$@" >"$bld.log" 2>&1 || { tail -n 30 "$bld.log" >&2; exit 1; }
    cmake --build "$bld" -j "$JOBS" "${targets[@]}" >>"$bld.log" 2>&1 || { tail -n 30 "$bld.log" >&2; exit 1; }
    cmake --install "$bld" >>"$bld.log" 2>&1 || { tail -n 30 "$bld.log" >&2; exit 1; }
    touch "$stamp"
}

build_codecs() {
    local arch="$1" bits triple
    if [ "$arch" = x64 ]; then bits=64; triple=x86_64-w64-mingw32; else bits=32; triple=i686-w64-mingw32; fi
    local deps="$ROOT/build-win$bits/deps"
    local zlib_opts=(-DZLIB_INCLUDE_DIR="/usr/$triple/include" -DZLIB_LIBRARY="/usr/$triple/lib/libz.a")
    mkdir -p "$deps"

    build_codec "$arch" libogg -DINSTALL_DOCS=OFF
    build_codec "$arch" libvorbis
    # The library alone: its helper libraries and benchmark are for FLAC's own programs.
    TARGETS=FLAC build_codec "$arch" flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF \
        -DWITH_FORTIFY_SOURCE=OFF
    build_codec "$arch" libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF "${zlib_opts[@]}"
    build_codec "$arch" libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=OFF

    # JUCE includes jpeglib.h with JPEG_INTERNALS, which wants jpegint.h; and it declares the
    # library inside its own namespace, where it needs the "boolean" typedef that the Windows
    # jconfig.h leaves out once windows.h (rpcndr.h) has declared a global one.
    local jpeg_src; jpeg_src="$(source_dir libjpeg-turbo)"
    cp "$jpeg_src/jpegint.h" "$deps/include/"
    if grep -q '^#ifndef __RPCNDR_H__' "$deps/include/jconfig.h"; then
        sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* boolean is declared in every scope that includes this */|' \
            "$deps/include/jconfig.h"
    fi
    # Static FLAC: its headers must not declare the functions as DLL imports.
    if ! grep -q FLAC__NO_DLL "$deps/lib/pkgconfig/flac.pc"; then
        sed -i 's|^Cflags: \(.*\)|Cflags: \1 -DFLAC__NO_DLL|' "$deps/lib/pkgconfig/flac.pc"
    fi
    # Header-only libraries from the build machine's Debian packages; a cross compiler does not
    # search /usr/include (glibc's headers are there), so they get a place in the prefix.
    cp -r /usr/include/readerwriterqueue "$deps/include/"
    # The mingw zlib's pkg-config file, next to the codecs, so one PKG_CONFIG_LIBDIR finds all.
    cp "/usr/$triple/lib/pkgconfig/zlib.pc" "$deps/lib/pkgconfig/zlib.pc"
}

if [ "${SKIP_PACKAGES:-0}" != 1 ]; then
    install_packages
fi
if [ "${1:-all}" = packages ]; then
    # apt-get source needs a deb-src entry, added (with apt-get update) only while a source is
    # still to be fetched.
    if [ -n "$(missing_sources)" ]; then
        ensure_deb_src
    fi
    exit 0
fi
fetch_sources
case "${1:-all}" in
    x64) build_codecs x64 ;;
    x86) build_codecs x86 ;;
    all)
        # The two architectures side by side: most of a codec's time is its configure step,
        # which runs on one core.
        build_codecs x64 & x64_job=$!
        build_codecs x86 & x86_job=$!
        codec_status=0
        wait "$x64_job" || codec_status=1
        wait "$x86_job" || codec_status=1
        [ "$codec_status" = 0 ] || { echo "building the Windows codecs failed" >&2; exit 1; }
        ;;
    *) echo "usage: $0 [x64|x86|all|packages]" >&2; exit 2 ;;
esac
echo "Windows cross-build prerequisites are ready."
