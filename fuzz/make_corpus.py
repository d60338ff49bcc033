#!/usr/bin/env python3
"""Writes the seed corpus of the state fuzz target from a fresh instance's state blob
(zelmo2_host dump-state): small variants that keep the parameters and parts of the tree."""
import struct
import sys
import xml.etree.ElementTree as ET

MAGIC = 0x21324356


def read_blob(path):
    data = open(path, "rb").read()
    magic, length = struct.unpack("<II", data[:8])
    assert magic == MAGIC
    return ET.fromstring(data[8:8 + length].rstrip(b"\0").decode("utf-8"))


def write_blob(root, path):
    text = b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="utf-8") + b"\0"
    open(path, "wb").write(struct.pack("<II", MAGIC, len(text)) + text)


def keep_children(root, names):
    master = root.find("mastertree")
    for child in list(master):
        if child.tag not in names:
            master.remove(child)
    return root


def main(state_file, out_dir):
    def fresh():
        root = read_blob(state_file)
        root.set("lastBrwsPath", "/tmp")
        return root

    write_blob(keep_children(fresh(), {"slicertree", "stepmodetree"}), f"{out_dir}/slicer_and_steps")

    root = keep_children(fresh(), {"slicertree", "stepmodetree"})
    unit = root.find("mastertree/slicertree/unit1tree/sliceptree")
    for k, v in enumerate([0.125, 0.25, 0.5, 0.75], start=1):
        unit.set(f"E_slp{k}", str(v))
    steps = root.find("mastertree/stepmodetree")
    steps.set("B_C_A_S_a10", "0")
    steps.set("B_I_a", "7")
    root.set("B_Z_f", "-0.5")
    write_blob(root, f"{out_dir}/slice_points_and_step_edits")

    root = keep_children(fresh(), {"gridtree"})
    grid = root.find("mastertree/gridtree")
    for child in list(grid):
        if child.tag != "gridtrksettingtree":
            grid.remove(child)
    settings = grid.find("gridtrksettingtree")
    for child in list(settings)[3:]:
        settings.remove(child)
    write_blob(root, f"{out_dir}/one_grid_track")

    root = keep_children(fresh(), set())
    write_blob(root, f"{out_dir}/parameters_only")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
