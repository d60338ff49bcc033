#!/usr/bin/env python3
"""Writes the seed corpus of the preset-archive fuzz target: small zip archives whose "unitN"
entries hold the sample reader's seed files, stored and deflated, beside entries that match no
unit. Usage: make_archive_corpus.py SAMPLE_SEED_DIR OUT_DIR"""
import sys
import zipfile
from pathlib import Path

STATE = (b'<?xml version="1.0" encoding="UTF-8"?>\r\n<ZELMO2FREE presetName="Kit" Z_d="0.5">'
         b'<mastertree V_a="1" V_b="/nowhere/Kit.zip"><slicertree><unit1tree E_0_fname="/nowhere/a.wav"/>'
         b'</slicertree></mastertree></ZELMO2FREE>\r\n')

ARCHIVES = {
    # name: [(entry name, sample file, compression)]
    "two_units": [("unit1", "mono.wav", zipfile.ZIP_DEFLATED), ("unit2", "mono.flac", zipfile.ZIP_STORED)],
    "four_formats": [("state", None, zipfile.ZIP_DEFLATED),
                     ("unit1", "mono.wav", zipfile.ZIP_STORED), ("unit2", "stereo24.aiff", zipfile.ZIP_DEFLATED),
                     ("unit3", "mono.flac", zipfile.ZIP_DEFLATED), ("unit4", "mono.ogg", zipfile.ZIP_STORED)],
    "preset_with_state": [("Kit.zlm2free", None, zipfile.ZIP_DEFLATED), ("unit1", "mono.wav", zipfile.ZIP_DEFLATED)],
    "names_that_match_no_unit": [("Unit3", "mono.wav", zipfile.ZIP_STORED), ("unit9", "mono.aiff", zipfile.ZIP_STORED),
                                 ("unit8", "stereo_float.wav", zipfile.ZIP_DEFLATED)],
}


def main(samples, out):
    samples, out = Path(samples), Path(out)
    out.mkdir(parents=True, exist_ok=True)
    for name, entries in ARCHIVES.items():
        with zipfile.ZipFile(out / name, "w") as archive:
            for entry, sample, compression in entries:
                data = STATE if sample is None else (samples / sample).read_bytes()
                info = zipfile.ZipInfo(entry, date_time=(2020, 1, 1, 0, 0, 0))
                info.compress_type = compression
                archive.writestr(info, data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
