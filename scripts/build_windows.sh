#!/usr/bin/env bash
# Windows cross builds with mingw-w64: the VST3 and VST2 plug-ins and the smoke host, for x64
# (build-win64) and x86 (build-win32), then checks of the DLLs' export and import tables and
# a run of each architecture's smoke host under wine on that architecture's plug-in files.
#   scripts/build_windows.sh [x64|x86|all] [--no-test] [--prepare]
# --prepare only readies what the builds and smoke tests need (the codecs, the wine prefix) and
# builds nothing of the plug-in (scripts/test.sh runs it in the background from its start).
# JOBS sets the build's parallel jobs (default 3); ZELMO_OPTIMISATION (e.g. -O1, as the test
# command sets it) replaces the Release builds' -O3 and ZELMO_UNITY_BATCH sets the library's unity
# batch (default 6). Prerequisites: scripts/setup_windows.sh
# (run from here; it skips what is present).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
JOBS="${JOBS:-3}"

ARCHES=(x64 x86)
RUN_TESTS=1
PREPARE=0
for arg in "$@"; do
    case "$arg" in
        x64|x86) ARCHES=("$arg") ;;
        all) ARCHES=(x64 x86) ;;
        --no-test) RUN_TESTS=0 ;;
        --prepare) PREPARE=1 ;;
        *) echo "usage: $0 [x64|x86|all] [--no-test] [--prepare]" >&2; exit 2 ;;
    esac
done

if [ "${#ARCHES[@]}" = 2 ]; then
    scripts/setup_windows.sh all # both architectures' codecs side by side
else
    scripts/setup_windows.sh "${ARCHES[0]}"
fi

bits_of() { [ "$1" = x64 ] && echo 64 || echo 32; }
build_dir() { echo "$ROOT/build-win$(bits_of "$1")"; }
objdump_of() { [ "$1" = x64 ] && echo x86_64-w64-mingw32-objdump || echo i686-w64-mingw32-objdump; }

# The plug-in files of one architecture, by the names Windows hosts see.
vst3_file() {
    if [ "$1" = x64 ]; then
        echo "$(build_dir x64)/Zelmo2_artefacts/Release/VST3/Zelmo2 free(x64).vst3/Contents/x86_64-win/Zelmo2 free(x64).vst3"
    else
        echo "$(build_dir x86)/Zelmo2_artefacts/Release/VST3/Zelmo2 free.vst3/Contents/x86-win/Zelmo2 free.vst3"
    fi
}
vst2_file() {
    if [ "$1" = x64 ]; then
        echo "$(build_dir x64)/Zelmo2_artefacts/Release/VST/Zelmo2 free(x64).dll"
    else
        echo "$(build_dir x86)/Zelmo2_artefacts/Release/VST/Zelmo2 free.dll"
    fi
}
host_file() { echo "$(build_dir "$1")/hosttest/smoke/zelmo2_smoke_host_artefacts/Release/zelmo2_smoke_host.exe"; }

build() {
    local arch="$1" dir; dir="$(build_dir "$arch")"
    cmake -S . -B "$dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DZELMO_OPTIMISATION="${ZELMO_OPTIMISATION:-}" \
        -DZELMO_UNITY_BATCH="${ZELMO_UNITY_BATCH:-6}" \
        -DZELMO_PLUGINS_ONLY=ON
    # The smoke host only where it will run: a machine without wine's 32-bit loader builds the x86
    # plug-ins and checks their tables, and the smoke host would be compiled for nothing.
    local targets=(Zelmo2_VST3 Zelmo2_VST)
    if [ "$RUN_TESTS" = 1 ] && can_run "$arch"; then
        targets+=(zelmo2_smoke_host)
    fi
    cmake --build "$dir" -j "$JOBS" --target "${targets[@]}"
}

FAILED=0
fail() { echo "FAIL $*"; FAILED=1; }

# The export table lists each name a host may look up; the import table names DLLs of Windows
# itself only (no mingw runtime DLLs, no codec DLLs: those are linked statically).
check_dll() {
    local arch="$1" file="$2"; shift 2
    local dump; dump="$("$(objdump_of "$arch")" -p "$file")"
    local exports; exports="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump")"
    local name
    for name in "$@"; do
        grep -Eq "\] $name\$" <<<"$exports" || fail "$(basename "$file"): no export \"$name\""
    done
    local dll
    while read -r dll; do
        case "${dll,,}" in
            kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll| \
            comdlg32.dll|comctl32.dll|imm32.dll|shlwapi.dll|rpcrt4.dll|winmm.dll|ws2_32.dll| \
            wsock32.dll|wininet.dll|version.dll|msvcrt.dll|opengl32.dll|dwmapi.dll|uxtheme.dll| \
            crypt32.dll|iphlpapi.dll|setupapi.dll|dxgi.dll|d2d1.dll|dwrite.dll|d3d11.dll| \
            shcore.dll|winspool.drv|api-ms-win-*) ;;
            *) fail "$(basename "$file") imports $dll" ;;
        esac
    done < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump")
    echo "checked $(basename "$file"): exports $*, system imports only"
}

check_exports() {
    local arch="$1"
    check_dll "$arch" "$(vst3_file "$arch")" GetPluginFactory InitDll ExitDll
    if [ "$arch" = x86 ]; then
        check_dll "$arch" "$(vst2_file "$arch")" VSTPluginMain main
    else
        check_dll "$arch" "$(vst2_file "$arch")" VSTPluginMain
    fi
}

# One wine prefix for both architectures (a 64-bit prefix runs 32-bit programs through
# syswow64), kept in the x64 build folder; headless, no display needed for a console program.
WINE_PREFIX="$(build_dir x64)/wineprefix"
wine_run() {
    WINEPREFIX="$WINE_PREFIX" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        timeout 300 "$@"
}
ensure_wine_prefix() {
    [ -f "$WINE_PREFIX/system.reg" ] && return 0
    mkdir -p "$WINE_PREFIX"
    wine_run /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
    wine_run wineserver -w
}
# wine64 runs 64-bit programs; a 32-bit program needs wine's 32-bit loader, a 32-bit Linux
# program, which some virtual machines' kernels cannot run at all ("Exec format error").
wine_loader() { [ "$1" = x64 ] && echo /usr/lib/wine/wine64 || echo /usr/lib/wine/wine; }
can_run() { [ "$1" = x64 ] || /usr/lib/wine/wine --version >/dev/null 2>&1; }
SKIPPED=()

smoke() {
    local arch="$1" file="$2" format="$3"
    local winpath="Z:${file//\//\\}"
    echo "--- smoke host ($arch) on $(basename "$file")"
    if wine_run "$(wine_loader "$arch")" "$(host_file "$arch")" "$winpath" --format "$format"; then
        echo "PASS smoke $arch $format"
    else
        fail "smoke $arch $format"
    fi
}

if [ "$PREPARE" = 1 ]; then
    [ "$RUN_TESTS" = 1 ] && ensure_wine_prefix
    echo "Windows builds: prerequisites ready"
    exit 0
fi

for arch in "${ARCHES[@]}"; do
    start=$(date +%s)
    build "$arch"
    echo "Windows $arch build: $(( $(date +%s) - start )) s"
    check_exports "$arch"
done

if [ "$RUN_TESTS" = 1 ]; then
    ensure_wine_prefix
    for arch in "${ARCHES[@]}"; do
        if ! can_run "$arch"; then
            echo "SKIP smoke $arch: wine's 32-bit loader does not start here (this kernel runs no 32-bit programs, or wine32 is missing)"
            SKIPPED+=("$arch smoke tests")
            continue
        fi
        start=$(date +%s)
        smoke "$arch" "$(vst3_file "$arch")" VST3
        smoke "$arch" "$(vst2_file "$arch")" VST
        echo "Windows $arch smoke tests: $(( $(date +%s) - start )) s"
    done
    wine_run wineserver -k || true
fi

if [ "$FAILED" != 0 ]; then
    echo "Windows builds: FAILED"
    exit 1
fi
if [ ${#SKIPPED[@]} -gt 0 ]; then
    echo "Windows builds: OK; not run here: ${SKIPPED[*]}"
else
    echo "Windows builds: OK"
fi
