#!/usr/bin/env python3
"""Makes the payload resource: a 7z archive of a folder with bytes 0 and 1 exchanged.

mkpayload.py DIR OUT.7z          archive DIR into OUT.7z, write OUT.7z.swapped
mkpayload.py --swap-only IN OUT  exchange the first two bytes of IN into OUT
"""
import os
import subprocess
import sys


def swap(src, dst):
    with open(src, "rb") as f:
        data = bytearray(f.read())
    if len(data) >= 2:
        data[0], data[1] = data[1], data[0]
    tmp = dst + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, dst)


def archive(folder, out):
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    if os.path.exists(out):
        os.remove(out)
    entries = sorted(os.listdir(folder))
    if not entries:
        sys.exit("payload folder %s is empty" % folder)
    # Solid LZMA2 with BCJ for executables; solid blocks capped for a 32-bit process.
    cmd = ["7zz", "a", "-t7z", "-mx=5", "-m0=BCJ", "-m1=LZMA2", "-ms=64m", "-mtc=off",
           "-mta=off", "-bso0", "-bsp0", os.path.abspath(out)] + entries
    subprocess.run(cmd, cwd=folder, check=True)
    swap(out, out + ".swapped")


def main(argv):
    if len(argv) == 4 and argv[1] == "--swap-only":
        swap(argv[2], argv[3])
    elif len(argv) == 3:
        archive(argv[1], argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
