#!/usr/bin/env bash
# Runs the 32-bit smoke host on the 32-bit VST3 bundle and VST2 file.
#   scripts/smoke_i386.sh SMOKE_HOST VST3_BUNDLE VST2_FILE
# On a 64-bit kernel `uname` says x86_64, so the host runs under `setarch i686`; a kernel built
# or booted without 32-bit support cannot run it at all, and there the host runs under qemu-i386
# (user-mode emulation, from qemu-user). Either way JUCE's VST3 host looks for the bundle's
# Contents/i686-linux folder, while JUCE's plug-in build names it i386-linux: the host loads a
# copy of the bundle with an i686-linux alias added; the built bundle stays as it is.
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 SMOKE_HOST VST3_BUNDLE VST2_FILE" >&2
    exit 2
fi

host=$1
vst3=$2
vst2=$3

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

bundle="$work/$(basename -- "$vst3")"
cp -a -- "$vst3" "$bundle"
if [ ! -d "$bundle/Contents/i386-linux" ]; then
    echo "no Contents/i386-linux folder in $vst3" >&2
    exit 1
fi
[ -e "$bundle/Contents/i686-linux" ] || ln -s i386-linux "$bundle/Contents/i686-linux"

# The host prints its usage and exits with 2 when it runs; an exec failure gives 126.
rc=0
"$host" >/dev/null 2>&1 || rc=$?
if [ "$rc" = 2 ]; then
    runner=(setarch i686 --)
elif command -v qemu-i386 >/dev/null; then
    echo "This kernel does not run 32-bit programs; running the host under qemu-i386"
    runner=(qemu-i386)
else
    echo "This kernel does not run 32-bit programs and qemu-i386 is missing (scripts/setup_i386.sh installs it)" >&2
    exit 1
fi

status=0

# Both plug-in binaries are 32-bit x86 ELF files; the VST2 exports its entry point under both
# names that Linux hosts look up.
for binary in "$bundle/Contents/i386-linux/"*.so "$vst2"; do
    machine=$(readelf -h -- "$binary" | sed -n 's/^ *Machine: *//p')
    class=$(readelf -h -- "$binary" | sed -n 's/^ *Class: *//p')
    if [ "$class" = ELF32 ] && [ "$machine" = "Intel 80386" ]; then
        echo "PASS binary    $(basename -- "$binary"): $class, $machine"
    else
        echo "FAIL binary    $(basename -- "$binary"): $class, $machine (expected ELF32, Intel 80386)"
        status=1
    fi
done
# The symbol list is read whole before it is searched: grep -q stops at its first match, and
# under pipefail the SIGPIPE of a writer still writing would fail the pipeline.
exports=$(nm -D --defined-only -- "$vst2" | awk '{ print $NF }')
for symbol in VSTPluginMain main; do
    if grep -qx -- "$symbol" <<<"$exports"; then
        echo "PASS export    $(basename -- "$vst2") exports $symbol"
    else
        echo "FAIL export    $(basename -- "$vst2") does not export $symbol"
        status=1
    fi
done

echo "== VST3: $vst3"
"${runner[@]}" "$host" "$bundle" --format VST3 || status=1
"${runner[@]}" "$host" unload-cycles --plugin "$bundle" --cycles 20 | grep -v '^  cycle ' || status=1
echo "== VST2: $vst2"
"${runner[@]}" "$host" "$vst2" --format VST || status=1
"${runner[@]}" "$host" unload-cycles --plugin "$vst2" --cycles 20 | grep -v '^  cycle ' || status=1
exit $status
