#!/usr/bin/env python3
"""Writes the installer's default icon (32x32, 32-bit) as an .ico file."""
import struct
import sys

W = H = 32


def pixel(x, y):
    # A rounded blue tile with a white down arrow.
    cx, cy, r = x - 15.5, y - 15.5, 15.0
    corner = max(abs(cx) - 10, 0) ** 2 + max(abs(cy) - 10, 0) ** 2
    if corner > (r - 10) ** 2:
        return (0, 0, 0, 0)
    top = 1 - y / H
    blue = (int(40 + 30 * top), int(110 + 60 * top), 230, 255)
    arrow = (abs(cx) < 3 and -9 < cy < 4) or (cy >= 2 and abs(cx) < 10 - (cy - 2) * 1.4 and cy < 9)
    return (255, 255, 255, 255) if arrow else blue


def main(out):
    rows = []
    for y in reversed(range(H)):  # bottom-up
        for x in range(W):
            r, g, b, a = pixel(x, y)
            rows.append(struct.pack("BBBB", b, g, r, a))
    xor = b"".join(rows)
    mask = b"\0" * (H * 4)
    header = struct.pack("<IiiHHIIiiII", 40, W, H * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 22)
    with open(out, "wb") as f:
        f.write(ico + image)


if __name__ == "__main__":
    main(sys.argv[1])
