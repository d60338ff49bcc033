#!/usr/bin/env bash
# Runs the plug-in in Ardour, headless: scans the built VST3 bundle and VST2 file, creates a
# session with the plug-in on two MIDI tracks, sets parameters and the tempo, saves, exports a
# WAV with the transport rolling, then reloads the session in a new process and checks that the
# parameters came back. Each Ardour process runs under a timeout; a run that Ardour itself
# crashes in (its export teardown does so now and then) is tried up to five times; an export counts only when its WAV file is complete.
# With the host program given, a second session gets step patterns into both plug-in states
# (edited in the saved session file) and its export must hold one onset per step that is on,
# on the session's tempo grid, on each channel, with both channels at the same level.
# Usage: run.sh VST3_BUNDLE VST2_FILE [ZELMO2_HOST]
set -uo pipefail

vst3_bundle=$1
vst2_file=$2
host_program=${3:-}
bpm=${ZV_BPM:-140}
seconds=${ZV_SECONDS:-4}
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "ARDOUR TEST FAILED: $*"; exit 1; }

command -v ardour7-lua >/dev/null || fail "ardour7-lua is not installed (scripts/setup.sh installs the ardour package)"
[ -d "$vst3_bundle" ] || fail "no VST3 bundle at $vst3_bundle"
[ -f "$vst2_file" ] || fail "no VST2 file at $vst2_file"

work=$(mktemp -d)
trap '[ -n "${ZV_KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/vst3" "$work/vst2" "$work/export" "$work/pattern-export" "$work/samples"
cp -r "$vst3_bundle" "$work/vst3/"
cp "$vst2_file" "$work/vst2/"

# A home of its own: Ardour also scans ~/.vst3 and ~/.vst, and keeps caches and settings there.
# The plug-in paths go into Ardour's configuration before it starts, so its first plug-in
# scan already sees them.
mkdir -p "$work/home/.config/ardour7"
export HOME="$work/home"
cat >"$HOME/.config/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$work/vst3"/>
    <Option name="plugin-path-lxvst" value="$work/vst2"/>
    <Option name="conceal-vst2-if-vst3-exists" value="0"/>
  </Config>
</Ardour>
XML
export ZV_VST3_DIR="$work/vst3" ZV_VST2_DIR="$work/vst2" ZV_EXPORT_DIR="$work/export"
export ZV_SESSION_DIR="$work/session" ZV_BPM="$bpm" ZV_SECONDS="$seconds"
export ZV_PATTERN_DIR="$work/pattern" ZV_PATTERN_EXPORT_DIR="$work/pattern-export"

# An export preset of our own: 32-bit float WAV at the session rate, without dither.
export ZV_FLOAT_PRESET=6d0c2a55-5b1e-4c8e-9a57-2f7d3c1e0a11
mkdir -p "$HOME/.config/ardour7/export"
cat >"$HOME/.config/ardour7/export/zv-float.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$ZV_FLOAT_PRESET" name="ZV float">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

# Ardour's own scanners must list the plug-in. The session below takes the plug-ins from the
# scanners' cache, which it trusts only when the plug-in file is older than the cache entry:
# the copies get an old time stamp, so a scan in the same second as the copy still counts.
find "$work/vst3" "$work/vst2" -exec touch -h -d "2020-01-01 00:00:00" {} +
scan3=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$work/vst3/$(basename "$vst3_bundle")" 2>&1)
grep -q "Found Plugin: Zelmo2 free" <<<"$scan3" || fail "the VST3 scanner did not find the plug-in: $(tail -5 <<<"$scan3")"
scan2=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst-scanner -f "$work/vst2/$(basename "$vst2_file")" 2>&1)
grep -q "Found Plugin: .* Zelmo2 free" <<<"$scan2" || fail "the VST2 scanner did not find the plug-in: $(tail -5 <<<"$scan2")"

# True when the folder holds a WAV file whose header is complete and which has frames: an
# export that Ardour's teardown cut short leaves a file without its data chunk.
complete_wav() # folder
{
    local wav
    wav=$(ls "$1"/*.wav 2>/dev/null | head -1)
    [ -n "$wav" ] && /usr/bin/python3 - "$wav" >/dev/null 2>&1 <<'PY'
import struct, sys
# The RIFF chunks of any WAV (integer or float): a "fmt " chunk and a "data" chunk with frames,
# all of whose bytes are in the file.
data = open(sys.argv[1], "rb").read()
ok, pos, seen = data[:4] == b"RIFF" and data[8:12] == b"WAVE", 12, set()
while ok and pos + 8 <= len(data):
    name, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    ok = pos + 8 + size <= len(data)
    if ok and (name != b"data" or size > 0):
        seen.add(name)
    pos += 8 + size + (size & 1)
sys.exit(0 if ok and {b"fmt ", b"data"} <= seen else 1)
PY
}

run_ardour() # mode, log file; true when the step's own success condition holds
{
    local mode=$1 log=$2
    ZV_MODE=$mode timeout 240 ardour7-lua "$here/session.lua" >"$log" 2>&1 </dev/null
    local rc=$?
    grep "^ZV error" "$log" && return 1
    if [ "$mode" = create ]; then
        grep -q "^ZV saved" "$log" && complete_wav "$ZV_EXPORT_DIR"
    elif [ "$mode" = pattern-create ]; then
        grep -q "^ZV pattern saved" "$log"
    elif [ "$mode" = pattern-export ]; then
        grep -q "^ZV pattern exported" "$log" && complete_wav "$ZV_PATTERN_EXPORT_DIR"
    else
        [ $rc -eq 0 ] && grep -q "^ZV vst2-reloaded value" "$log"
    fi
}

run_mode() # mode: up to five tries (Ardour's own teardown crashes more often on a busy machine)
{
    local mode=$1 ok=0
    for try in 1 2 3 4 5; do
        [ "$mode" = create ] && rm -rf "$ZV_SESSION_DIR" "$ZV_EXPORT_DIR"/*
        [ "$mode" = pattern-create ] && rm -rf "$ZV_PATTERN_DIR"
        [ "$mode" = pattern-export ] && rm -rf "$ZV_PATTERN_EXPORT_DIR"/*
        run_ardour "$mode" "$work/$mode.log"
        [ $? -eq 0 ] && { ok=1; break; }
        echo "Ardour $mode run $try did not finish; trying again"
    done
    [ $ok -eq 1 ] || fail "$mode: five Ardour runs failed; last log: $(tail -20 "$work/$mode.log")"
}

for mode in create verify; do
    run_mode $mode
done

results=$(grep -h "^ZV " "$work/create.log" "$work/verify.log")
echo "$results"

expect() { grep -qxF "$1" <<<"$results" || fail "expected the line '$1'"; }
# VST3 adds the host bypass parameter after the plug-in's 95.
expect "ZV vst3 count 96"
expect "ZV vst2 count 95"
for kind in vst3 vst2 vst3-reloaded vst2-reloaded; do
    expect "ZV $kind name 0 Slicer Unit"
    expect "ZV $kind name 2 Master Volume"
    expect "ZV $kind name 51 Step Pattern Bank"
    expect "ZV $kind name 94 Master Clock Shuffle"
done
for kind in vst3-reloaded vst2-reloaded; do
    expect "ZV $kind value 0.500000 0.500000"
done

wav=$(ls "$ZV_EXPORT_DIR"/*.wav | head -1)
/usr/bin/python3 "$here/check_wav.py" "$wav" "$seconds" || fail "the exported WAV failed its checks"

echo "Ardour: scanned, loaded, exported and recalled the plug-in (VST3 and VST2)"

if [ -z "$host_program" ]; then
    echo "Ardour: no host program given, the step patterns were not checked"
    exit 0
fi
[ -x "$host_program" ] || fail "no host program at $host_program"

# The VST3 instance plays the even steps, the VST2 instance steps 1, 5, 9 and 13; steps 3, 7,
# 11 and 15 are off in both, so the export has twelve onsets a bar. The VST2 state holds the steps
# alone, as an instance no editor was opened on, the VST3 state also the editor's track settings:
# both must play in the centre.
vst3_steps=1010101010101010
vst2_steps=0100010001000100
run_mode pattern-create
/usr/bin/python3 "$here/pattern_session.py" "$ZV_PATTERN_DIR/pattern.ardour" "$host_program" \
    "$work/samples/bursts.wav" "$vst3_steps" "$vst2_steps" || fail "the pattern did not go into the session"
run_mode pattern-export
pattern_wav=$(ls "$ZV_PATTERN_EXPORT_DIR"/*.wav | head -1)
/usr/bin/python3 "$here/check_onsets.py" "$host_program" "$pattern_wav" "$bpm" "$vst3_steps" "$vst2_steps" \
    || fail "the exported patterns are off the tempo grid"
echo "Ardour: both plug-in formats played their step patterns on the session's tempo grid, centred"
