#!/usr/bin/env python3
"""Writes a 16x16 32-bit icon of one colour: mkicon.py OUT.ico RRGGBB.
The image bytes are unique to the colour, so a test can find them in a PE file."""
import struct
import sys

out, colour = sys.argv[1], bytes.fromhex(sys.argv[2])
w = h = 16
bgra = bytes((colour[2], colour[1], colour[0], 255)) * (w * h)
mask = b"\0" * (4 * h)
dib = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(bgra) + len(mask), 0, 0, 0, 0) + bgra + mask
ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(dib), 22) + dib
open(out, "wb").write(ico)
