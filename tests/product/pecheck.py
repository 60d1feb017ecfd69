#!/usr/bin/env python3
"""Prints, for each PE file given, the time stamps a linker or resource compiler
may write: the file header's, the export and resource directories', the debug
directory entries'. Exit code 1 when any is not 0.

pecheck.py FILE...
"""
import struct
import sys


def stamps(path):
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    nsec = struct.unpack_from("<H", data, pe + 6)[0]
    found = {"header": struct.unpack_from("<I", data, pe + 8)[0]}
    opt = pe + 24
    opt_size = struct.unpack_from("<H", data, pe + 20)[0]
    magic = struct.unpack_from("<H", data, opt)[0]
    dirs = opt + (96 if magic == 0x10B else 112)
    sections = []
    for i in range(nsec):
        s = opt + opt_size + 40 * i
        vsize, va, rsize, raw = struct.unpack_from("<IIII", data, s + 8)
        sections.append((va, max(vsize, rsize), raw))

    def off(rva):
        for va, size, raw in sections:
            if va <= rva < va + size:
                return rva - va + raw
        return None

    def directory(i):
        rva, size = struct.unpack_from("<II", data, dirs + 8 * i)
        return (off(rva), size) if rva else (None, 0)

    o, _ = directory(0)
    if o is not None:
        found["export"] = struct.unpack_from("<I", data, o + 4)[0]
    o, _ = directory(2)
    if o is not None:
        found["resource"] = struct.unpack_from("<I", data, o + 4)[0]
    o, size = directory(6)
    if o is not None:
        for k in range(size // 28):
            found["debug%d" % k] = struct.unpack_from("<I", data, o + 28 * k + 4)[0]
    return found


def main(files):
    bad = 0
    for f in files:
        s = stamps(f)
        nonzero = {k: v for k, v in s.items() if v}
        print("%s: %s" % (f, " ".join("%s=%#x" % kv for kv in sorted(s.items()))))
        if nonzero:
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]) if len(sys.argv) > 1 else __doc__)
