#!/usr/bin/env python3
"""damage.py IN OUT: copies IN with 64 bytes inverted a third of the way in."""
import sys

data = bytearray(open(sys.argv[1], "rb").read())
start = len(data) // 3
for i in range(start, min(start + 64, len(data))):
    data[i] ^= 0x5A
open(sys.argv[2], "wb").write(data)
