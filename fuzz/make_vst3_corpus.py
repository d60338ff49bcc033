#!/usr/bin/env python3
"""Writes the seed corpus of the VST3 entry's fuzz target: each state seed (fuzz/corpus/fuzz_state)
as a VST3 host stores it, the plug-in's block followed by the VST3 wrapper's private data (eight
zero bytes, a ValueTree "JUCEPrivateData" with its "Bypass" flag, the tree's size as a
little-endian 64-bit number, then "JUCEPrivateData"); the first also with the flag on and once
without the private data.
Usage: make_vst3_corpus.py <fuzz_state corpus folder> <output folder>"""
import os
import struct
import sys

PRIVATE_ID = b"JUCEPrivateData"


def compressed_int(n):
    body = struct.pack("<I", n).rstrip(b"\0")
    return bytes([len(body)]) + body


def private_trailer(bypassed):
    # ValueTree::writeToStream: type, property count, (name, var) pairs, child count. A bool var
    # is its size (1) and its marker: 2 true, 3 false.
    tree = PRIVATE_ID + b"\0" + compressed_int(1) + b"Bypass\0" + compressed_int(1) + bytes([2 if bypassed else 3])
    tree += compressed_int(0)
    return struct.pack("<q", 0) + tree + struct.pack("<q", len(tree)) + PRIVATE_ID


def main(seed_dir, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    names = sorted(os.listdir(seed_dir))
    for name in names:
        block = open(os.path.join(seed_dir, name), "rb").read()
        open(os.path.join(out_dir, name), "wb").write(block + private_trailer(False))
    first = open(os.path.join(seed_dir, names[0]), "rb").read()
    open(os.path.join(out_dir, names[0] + "_bypassed"), "wb").write(first + private_trailer(True))
    open(os.path.join(out_dir, names[0] + "_without_private_data"), "wb").write(first)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
