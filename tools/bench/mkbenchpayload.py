#!/usr/bin/env python3
"""Makes the deterministic extraction benchmark payload and its archive.

mkbenchpayload.py OUTDIR

OUTDIR/payload/   about 111 MB: Wine's own PE files of this machine (a sorted,
                  fixed selection, debug info stripped) in nested folders, plus
                  incompressible data standing in for already-compressed media;
                  every file and folder with a fixed time stamp
OUTDIR/bench.7z   the archive made with 7zz: LZMA2, solid, BCJ, -mx=5, -mmt=4 (the
                  thread count fixes the LZMA2 chunking, so the bytes repeat; about 67 MB)
"""
import os
import random
import shutil
import subprocess
import sys

PE_DIRS = [
    ("x64", "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "x86_64-w64-mingw32-strip"),
    ("x86", "/usr/lib/i386-linux-gnu/wine/i386-windows", "i686-w64-mingw32-strip"),
]
PE_BYTES = 49_500_000      # stripped PE files, taken in sorted order until this size
TOTAL_BYTES = 111_000_000  # whole payload
MEDIA_FILE = 3_000_000     # size of each incompressible file
STAMP = 1600000000         # 2020-09-13 12:26:40 UTC


def pe_files():
    """Every DLL and EXE of both Wine folders, interleaved, in sorted order."""
    lists = []
    for tag, d, strip in PE_DIRS:
        names = sorted(n for n in os.listdir(d) if n.endswith((".dll", ".exe")))
        lists.append([(tag, os.path.join(d, n), strip) for n in names])
    out = []
    for i in range(max(len(l) for l in lists)):
        for l in lists:
            if i < len(l):
                out.append(l[i])
    return out


def main(outdir):
    outdir = os.path.abspath(outdir)
    payload = os.path.join(outdir, "payload")
    if os.path.exists(payload):
        shutil.rmtree(payload)
    os.makedirs(payload)
    total = 0
    for tag, src, strip in pe_files():
        if total >= PE_BYTES:
            break
        name = os.path.basename(src)
        # Nested folders: bin/<arch>/<first letter>/<name>
        dst = os.path.join(payload, "bin", tag, name[0].lower(), name)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        # strip stamps the PE header with the current time unless told otherwise.
        subprocess.run([strip, "--strip-debug", "-o", dst, src], check=True,
                       env=dict(os.environ, SOURCE_DATE_EPOCH=str(STAMP)))
        total += os.path.getsize(dst)
    rnd = random.Random(2024)
    i = 0
    while total < TOTAL_BYTES:
        n = min(MEDIA_FILE, TOTAL_BYTES - total)
        dst = os.path.join(payload, "res", "media%d" % (i // 10), "pack%03d.dat" % i)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as f:
            f.write(rnd.randbytes(n))
        total += n
        i += 1
    for root, dirs, files in os.walk(payload, topdown=False):
        for n in files + dirs:
            os.utime(os.path.join(root, n), (STAMP, STAMP))
    os.utime(payload, (STAMP, STAMP))

    arc = os.path.join(outdir, "bench.7z")
    if os.path.exists(arc):
        os.remove(arc)
    subprocess.run(["7zz", "a", "-t7z", "-m0=LZMA2", "-mf=BCJ", "-mx=5", "-ms=on", "-mtc=off",
                    "-mta=off", "-mmt=4", "-bso0", "-bsp0", arc, "bin", "res"], cwd=payload, check=True)
    print("payload %d bytes, archive %d bytes" % (total, os.path.getsize(arc)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
