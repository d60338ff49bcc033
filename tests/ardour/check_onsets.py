"""Checks the onsets of an exported WAV against the step grid of a session tempo: with the default
clock (1/16, straight) a 16-step cycle is one 4/4 bar from the session start, step s of cycle c
starts at (c + 240 s / 3839.78) cycles and its note one sample later. The steps that are on in
any of the masks must each sound once there, and nothing else may. Ardour 7 hands plug-ins
musical positions in whole ticks of 1/1920 beat, which the step clock follows: an onset may be
off by half a tick (5.4 samples at 140 BPM and 48 kHz) on top of the 2 samples allowed anyway.
Usage: check_onsets.py ZELMO2_HOST WAV BPM MASK [MASK...]"""
import re
import subprocess
import sys


def main(host, wav, bpm, *masks):
    run = subprocess.run([host, "onsets", "--wav", wav], capture_output=True, text=True, check=True)
    info = re.search(r"([0-9.]+) Hz, ([0-9]+) frames", run.stderr)
    if not info:
        print("no rate in: " + run.stderr)
        return 1
    rate, frames = float(info.group(1)), int(info.group(2))
    found = [int(line) for line in run.stdout.split()]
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
    for k in range(max(len(found), len(expected))):
        f = found[k] if k < len(found) else None
        e = expected[k] if k < len(expected) else None
        if f is None or e is None or abs(f - e) > tolerance:
            bad.append(f"onset {k}: found {f}, expected {e if e is None else round(e, 1)}")
    worst = max((abs(f - e) for f, e in zip(found, expected)), default=0.0)
    print(f"{wav}: {rate:.0f} Hz, {frames} frames, {len(found)} onsets, {len(expected)} expected, "
          f"largest deviation {worst:.1f} samples (allowed {tolerance:.1f})")
    for line in bad[:20]:
        print("  " + line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
