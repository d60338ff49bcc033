"""Checks the onsets of an exported WAV against the step grid of a session tempo: with the default
clock (1/16, straight) a 16-step cycle is one 4/4 bar from the session start, step s of cycle c
starts at (c + 240 s / 3839.78) cycles and its note one sample later. The steps that are on in
any of the masks must each sound once there, and nothing else may, on each channel on its own.
The slices play in the centre of the stereo field, so both channels must also have the same RMS.
Ardour 7 hands plug-ins musical positions in whole ticks of 1/1920 beat, which the step clock
follows: an onset may be off by half a tick (5.4 samples at 140 BPM and 48 kHz) on top of the 2
samples allowed anyway.
Usage: check_onsets.py ZELMO2_HOST WAV BPM MASK [MASK...]"""
import math
import re
import subprocess
import sys


def onsets(host, wav, channel):
    """The rate, the length, the RMS of each channel and the onsets of `channel`."""
    run = subprocess.run([host, "onsets", "--wav", wav, "--channel", str(channel)],
                         capture_output=True, text=True, check=True)
    info = re.search(r"([0-9.]+) Hz, ([0-9]+) frames, RMS per channel((?: [0-9.]+)+)", run.stderr)
    if not info:
        raise ValueError("no rate, length and levels in: " + run.stderr)
    rms = [float(v) for v in info.group(3).split()]
    return float(info.group(1)), int(info.group(2)), rms, [int(line) for line in run.stdout.split()]


def main(host, wav, bpm, *masks):
    rate, frames, rms, _ = onsets(host, wav, 0)
    on = [any(m[s] == "1" for m in masks) for s in range(16)]
    cycle = rate * 60.0 / float(bpm) * 4.0
    tolerance = 2.0 + rate * 60.0 / float(bpm) / 1920.0 / 2.0
    expected = []
    c = 0
    while True:
        at = [(c + 240.0 * s / 3839.78) * cycle + 1.0 for s in range(16)]
        expected += [a for s, a in enumerate(at) if on[s] and a < frames - 1]
        if at[15] >= frames:
            break
        c += 1
    bad = []
    if len(rms) != 2 or min(rms) <= 0.0:
        bad.append(f"RMS per channel {rms}: expected two channels that both sound")
    elif abs(20.0 * math.log10(rms[0] / rms[1])) > 0.1:
        bad.append(f"left RMS {rms[0]:.6f}, right RMS {rms[1]:.6f}: not centred")
    print(f"{wav}: {rate:.0f} Hz, {frames} frames, RMS per channel {rms}, {len(expected)} onsets expected")
    for channel, side in enumerate(("left", "right")):
        found = onsets(host, wav, channel)[3]
        for k in range(max(len(found), len(expected))):
            f = found[k] if k < len(found) else None
            e = expected[k] if k < len(expected) else None
            if f is None or e is None or abs(f - e) > tolerance:
                bad.append(f"{side} onset {k}: found {f}, expected {e if e is None else round(e, 1)}")
        worst = max((abs(f - e) for f, e in zip(found, expected)), default=0.0)
        print(f"  {side}: {len(found)} onsets, largest deviation {worst:.1f} samples (allowed {tolerance:.1f})")
    for line in bad[:20]:
        print("  " + line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
