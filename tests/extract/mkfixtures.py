#!/usr/bin/env python3
"""Makes the archives of the extraction tests with 7zz.

mkfixtures.py OUTDIR PE_FILE

OUTDIR/stage/...      the source files (compared against after extraction)
OUTDIR/basic.7z       a/b/c.txt, folder a/d, read-only ro.txt, plain.txt, fixed times
OUTDIR/lock.7z        locked.txt and after.txt
OUTDIR/m_<name>.7z    prog.exe (a real PE) and data.bin with one method or filter each
OUTDIR/big.7z         big.bin of 9 MiB + 120 bytes
OUTDIR/full.7z        a_first.txt, b_big.bin (8 MiB, more than a small drive holds), c_after.txt
OUTDIR/multi.7z       12 files in 6 solid blocks of 2 (folders, a read-only file, times)
OUTDIR/one.7z         the same files in one solid block
OUTDIR/dmgblock.7z    multi.7z with one byte of its third block's packed data flipped
OUTDIR/empty.7z       empty files and empty folders only
OUTDIR/damaged.7z     stored 1.txt 2.txt 3.txt, one byte of 2.txt flipped
OUTDIR/bslash.7z      sub\in.txt, stored with "\" between its folder and its name
OUTDIR/evil_<n>.7z    first.txt and an entry whose name leaves the destination
OUTDIR/evil.txt       one line per evil archive: its number and the entry name
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

T2010 = 1262304000  # 2010-01-01 00:00:00 UTC
T2001 = 981173106   # 2001-02-03 04:05:06 UTC

METHODS = {
    "lzma": ["-m0=LZMA", "-mf=off"],
    "lzma2": ["-m0=LZMA2", "-mf=off"],
    "copy": ["-m0=Copy", "-mf=off"],
    "bcj": ["-m0=LZMA", "-mf=BCJ"],
    "bcj2": ["-mf=BCJ2"],
    "arm": ["-mf=ARM"],
    "armt": ["-mf=ARMT"],
    "arm64": ["-mf=ARM64"],
    "ppc": ["-mf=PPC"],
    "sparc": ["-mf=SPARC"],
    "ia64": ["-mf=IA64"],
    "riscv": ["-mf=RISCV"],
    "delta": ["-mf=Delta:4"],
    "nonsolid": ["-ms=off", "-mf=BCJ"],
    "ppmd": ["-m0=PPMd", "-mf=off"],  # not decoded by the installer: must fail cleanly
}

EVIL = [
    "../escape.txt",
    "a/../../escape.txt",
    "..\\escape.txt",
    "/escape.txt",
    "\\escape.txt",
    "C:escape.txt",
    "first.txt:ads",
    ".. /escape.txt",
]


def sevenzip(cwd, out, opts, names):
    if os.path.exists(out):
        os.remove(out)
    cmd = ["7zz", "a", "-t7z", "-bso0", "-bsp0", "-bse1", "-mtc=off", "-mta=off"] + opts
    subprocess.run(cmd + [out] + names, cwd=cwd, check=True)


def write(path, data, mtime=T2010, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        os.chmod(path, 0o644)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    os.utime(path, (mtime, mtime))


def fix_start_header(arc):
    """Recomputes the header CRC and the start-header CRC after a header edit."""
    with open(arc, "rb") as f:
        data = bytearray(f.read())
    off, size = struct.unpack_from("<QQ", data, 12)
    hdr = data[32 + off:32 + off + size]
    struct.pack_into("<I", data, 28, zlib.crc32(hdr) & 0xFFFFFFFF)
    struct.pack_into("<I", data, 8, zlib.crc32(bytes(data[12:32])) & 0xFFFFFFFF)
    with open(arc, "wb") as f:
        f.write(data)


def placeholder(name):
    return "".join("_" if c in "./\\: " else c for c in name)


def main(out, pe):
    out = os.path.abspath(out)
    stage = os.path.join(out, "stage")
    if os.path.exists(stage):
        for root, dirs, files in os.walk(stage):
            for n in files:
                os.chmod(os.path.join(root, n), 0o644)
        shutil.rmtree(stage)
    os.makedirs(stage)

    b = os.path.join(stage, "basic")
    write(os.path.join(b, "a/b/c.txt"), b"c content\r\n")
    write(os.path.join(b, "ro.txt"), b"read-only in the archive\r\n", T2001, 0o444)
    write(os.path.join(b, "plain.txt"), b"plain\r\n", T2001)
    os.makedirs(os.path.join(b, "a/d"))
    for d in ("a/d", "a/b", "a"):
        os.utime(os.path.join(b, d), (T2010, T2010))
    sevenzip(b, os.path.join(out, "basic.7z"), [], ["a/b/c.txt", "a/d", "ro.txt", "plain.txt"])

    # sub\in.txt stored with "\" between folder and name, as an archive made
    # on Windows by another tool may hold it.
    bs = os.path.join(stage, "bslash")
    ph = placeholder("sub\\in.txt")
    write(os.path.join(bs, ph), b"inner\r\n")
    arc = os.path.join(out, "bslash.7z")
    sevenzip(bs, arc, ["-m0=Copy", "-mhc=off"], [ph])
    with open(arc, "rb") as f:
        data = f.read()
    old, new = ph.encode("utf-16-le"), "sub\\in.txt".encode("utf-16-le")
    if data.count(old) != 1:
        sys.exit("placeholder %s not found once in %s" % (ph, arc))
    with open(arc, "wb") as f:
        f.write(data.replace(old, new))
    fix_start_header(arc)

    lk = os.path.join(stage, "lock")
    write(os.path.join(lk, "locked.txt"), b"new content\r\n")
    write(os.path.join(lk, "after.txt"), b"after\r\n")
    sevenzip(lk, os.path.join(out, "lock.7z"), [], ["locked.txt", "after.txt"])

    m = os.path.join(stage, "methods")
    with open(pe, "rb") as f:
        write(os.path.join(m, "prog.exe"), f.read())
    rnd = random.Random(7)
    blob = bytearray()
    for i in range(6000):
        # x86 calls and jumps, ARM-like words and noise, so every filter finds work.
        blob += bytes([0xE8, rnd.randrange(256), rnd.randrange(256), 0, 0])
        blob += struct.pack("<I", 0xEB000000 | rnd.randrange(1 << 24))
        blob += bytes(rnd.randrange(256) for _ in range(rnd.randrange(1, 40)))
    write(os.path.join(m, "data.bin"), bytes(blob))
    for name, opts in METHODS.items():
        sevenzip(m, os.path.join(out, "m_%s.7z" % name), opts, ["prog.exe", "data.bin"])

    g = os.path.join(stage, "big")
    write(os.path.join(g, "big.bin"), bytes(range(256)) * (9 * 4096) + b"tail" * 30)
    sevenzip(g, os.path.join(out, "big.7z"), [], ["big.bin"])

    fu = os.path.join(stage, "full")
    write(os.path.join(fu, "a_first.txt"), b"first\r\n")
    write(os.path.join(fu, "b_big.bin"), bytes(range(256)) * (8 * 4096))
    write(os.path.join(fu, "c_after.txt"), b"after\r\n")
    sevenzip(fu, os.path.join(out, "full.7z"), [], ["a_first.txt", "b_big.bin", "c_after.txt"])

    mu = os.path.join(stage, "multi")
    rnd = random.Random(11)
    names = []
    for i in range(12):
        name = "%s/f%02d.bin" % (("top", "deep/er", "top/sub")[i % 3], i)
        # Some text, some noise: every block has real work for the decoder.
        body = (b"line %d of file %d\r\n" % (i, i)) * (2000 + 500 * i)
        body += bytes(rnd.randrange(256) for _ in range(20000 + 3000 * i))
        write(os.path.join(mu, name), body, T2001 + 3600 * i, 0o444 if i == 7 else 0o644)
        names.append(name)
    for dd in ("top/sub", "deep/er", "deep", "top"):
        os.utime(os.path.join(mu, dd), (T2010, T2010))
    sevenzip(mu, os.path.join(out, "multi.7z"), ["-ms=2f", "-m0=LZMA2", "-mf=off"], names)
    sevenzip(mu, os.path.join(out, "one.7z"), ["-ms=on", "-m0=LZMA2", "-mf=off"], names)
    with open(os.path.join(out, "multi.7z"), "rb") as f:
        data = bytearray(f.read())
    listing = subprocess.run(["7zz", "l", "-slt", os.path.join(out, "multi.7z")], check=True,
                             capture_output=True, text=True).stdout
    if "Blocks = 6\n" not in listing:
        sys.exit("multi.7z should have 6 blocks")
    # Packed streams follow the 32-byte start header in block order; the
    # third block starts after the packed sizes of the first two.
    # "Packed Size" is given for the first file of each block only.
    packed = [int(l.split("=")[1]) for l in listing.splitlines()
              if l.startswith("Packed Size = ") and l.split("=")[1].strip()]
    packed = [p for p in packed if p > 0]
    data[32 + packed[0] + packed[1] + packed[2] // 2] ^= 0x55
    with open(os.path.join(out, "dmgblock.7z"), "wb") as f:
        f.write(data)

    em = os.path.join(stage, "empty")
    for name in ("e1.txt", "d/e2.txt"):
        write(os.path.join(em, name), b"", T2001)
    for dd in ("x/y", "z"):
        os.makedirs(os.path.join(em, dd))
    for dd in ("x/y", "x", "z", "d"):
        os.utime(os.path.join(em, dd), (T2010, T2010))
    sevenzip(em, os.path.join(out, "empty.7z"), [], ["e1.txt", "d/e2.txt", "x/y", "z"])

    d = os.path.join(stage, "damaged")
    for i in (1, 2, 3):
        write(os.path.join(d, "%d.txt" % i), (b"file %d " % i) * 50)
    arc = os.path.join(out, "damaged.7z")
    sevenzip(d, arc, ["-m0=Copy", "-ms=off"], ["1.txt", "2.txt", "3.txt"])
    with open(arc, "rb") as f:
        data = bytearray(f.read())
    at = data.index(b"file 2 ") + 20
    data[at] ^= 0xFF
    with open(arc, "wb") as f:
        f.write(data)

    with open(os.path.join(out, "evil.txt"), "w") as lst:
        for i, evil in enumerate(EVIL):
            e = os.path.join(stage, "evil%d" % i)
            write(os.path.join(e, "first.txt"), b"first\r\n")
            ph = placeholder(evil)
            write(os.path.join(e, ph), b"must not be written\r\n")
            arc = os.path.join(out, "evil_%d.7z" % i)
            sevenzip(e, arc, ["-m0=Copy", "-mhc=off"], ["first.txt", ph])
            with open(arc, "rb") as f:
                data = f.read()
            old, new = ph.encode("utf-16-le"), evil.encode("utf-16-le")
            if data.count(old) != 1:
                sys.exit("placeholder %s not found once in %s" % (ph, arc))
            with open(arc, "wb") as f:
                f.write(data.replace(old, new))
            fix_start_header(arc)
            lst.write("%d %s\n" % (i, evil))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
