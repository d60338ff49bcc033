"""Gives the plug-ins of a saved Ardour session a step pattern: each plug-in state (a VST3
preset-style chunk around the plug-in's blob, or a VST2 chunk that is the blob) is taken out of
the session file, given a sample and step switches by `zelmo2_host make-pattern-state`, and put
back. The VST3 state gets the track settings that the plug-in's editor stores, as a user's saved
state holds them; the VST2 state gets the steps alone, as an instance no editor was opened on.
Usage: pattern_session.py SESSION.ardour ZELMO2_HOST SAMPLE.wav VST3_STEPS VST2_STEPS
Uses only the standard library."""
import base64
import os
import re
import struct
import subprocess
import sys
import tempfile


def with_pattern(blob, host, sample, steps, make_sample, steps_only):
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "in.state"), os.path.join(folder, "out.state")
        with open(source, "wb") as f:
            f.write(blob)
        command = [host, "make-pattern-state", "--from", source, "--sample", sample, "--steps", steps, "--out", target]
        if make_sample:
            command.append("--make-sample")
        if steps_only:
            command.append("--steps-only")
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        with open(target, "rb") as f:
            return f.read()


def blob_size(data, at):
    if data[at:at + 4] != b"VC2!":
        raise ValueError("no plug-in state blob at byte %d" % at)
    return 8 + struct.unpack("<I", data[at + 4:at + 8])[0] + 1   # magic, size, text, NUL


def patch_vst3(chunk, make):
    # "VST3", version, 32-character class id, offset of the chunk list; the component stream
    # (the plug-in's blob and JUCE's private data) from byte 48 up to the list.
    if chunk[:4] != b"VST3":
        raise ValueError("not a VST3 state chunk")
    list_at = struct.unpack("<q", chunk[40:48])[0]
    stream, listing = chunk[48:list_at], chunk[list_at:]
    if listing[:4] != b"List":
        raise ValueError("no chunk list")
    old = blob_size(stream, 0)
    new_stream = make(stream[:old]) + stream[old:]
    count = struct.unpack("<i", listing[4:8])[0]
    entries = bytearray(listing[8:8 + 20 * count])
    for k in range(count):
        e = entries[20 * k:20 * (k + 1)]
        if bytes(e[:4]) == b"Comp":
            entries[20 * k + 12:20 * k + 20] = struct.pack("<q", len(new_stream))
    new_list_at = 48 + len(new_stream)
    return chunk[:40] + struct.pack("<q", new_list_at) + new_stream + listing[:8] + bytes(entries)


def main(session_file, host, sample, vst3_steps, vst2_steps):
    with open(session_file, encoding="utf-8") as f:
        text = f.read()
    made = [False]

    def make_for(steps, steps_only):
        def make(blob):
            result = with_pattern(blob, host, sample, steps, not made[0], steps_only)
            made[0] = True
            return result
        return make

    patched = {"vst3": 0, "lxvst": 0}

    def replace(match):
        kind, body = match.group(1), match.group(2)
        def chunk(m):
            data = base64.b64decode(m.group(2))
            if kind == "vst3":
                data = patch_vst3(data, make_for(vst3_steps, False))
            else:
                data = make_for(vst2_steps, True)(data[:blob_size(data, 0)])
            patched[kind] += 1
            return m.group(1) + base64.b64encode(data).decode("ascii") + m.group(3)
        return match.group(0).replace(body, re.sub(r"(<chunk[^>]*>)([^<]*)(</chunk>)", chunk, body))

    text = re.sub(r'<Processor [^>]*type="(vst3|lxvst)"[^>]*>(.*?)</Processor>', replace, text, flags=re.S)
    if patched != {"vst3": 1, "lxvst": 1}:
        print("expected one VST3 and one VST2 plug-in state, patched %s" % patched)
        return 1
    with open(session_file, "w", encoding="utf-8") as f:
        f.write(text)
    print("patterns written into both plug-in states")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
