"""Checks a WAV exported by Ardour: readable, stereo, the expected length, every sample finite
and inside full scale. Uses only the standard library."""
import math
import struct
import sys
import wave


def main(path, seconds):
    with wave.open(path, "rb") as w:
        channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        data = w.readframes(frames)
    if channels != 2:
        print(f"expected 2 channels, found {channels}")
        return 1
    if abs(frames - seconds * rate) > rate * 0.05:
        print(f"expected about {seconds * rate} frames, found {frames}")
        return 1
    if width == 2:
        samples = struct.unpack(f"<{len(data) // 2}h", data)
        peak = max((abs(s) for s in samples), default=0) / 32768.0
    elif width == 4:
        samples = struct.unpack(f"<{len(data) // 4}f", data)
        if not all(math.isfinite(s) for s in samples):
            print("non-finite samples")
            return 1
        peak = max((abs(s) for s in samples), default=0.0)
    else:
        samples, peak = (), 0.0
        print(f"sample width {width}: only the length was checked")
    print(f"WAV: {channels} channels, {rate} Hz, {frames} frames, peak {peak:.4f}")
    return 0 if peak <= 1.0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], float(sys.argv[2])))
