#!/usr/bin/env python3
"""Makes the payload resource: a 7z archive of a folder with bytes 0 and 1 exchanged.

mkpayload.py DIR OUT.7z          archive DIR into OUT.7z, write OUT.7z.swapped
mkpayload.py --swap-only IN OUT  exchange the first two bytes of IN into OUT

The archive depends only on the folder's names, contents and modification times:
entries are sorted, access and creation times are left out, Unix modes are
normalised, the thread count is fixed. With SOURCE_DATE_EPOCH set, every
modification time becomes that time.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zlib


def swap(src, dst):
    with open(src, "rb") as f:
        data = bytearray(f.read())
    if len(data) >= 2:
        data[0], data[1] = data[1], data[0]
    tmp = dst + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, dst)


def stage(folder, dst):
    """Copies folder to dst with modes 0755 (folders) and 0644 (files) and the
    original (or SOURCE_DATE_EPOCH) modification times."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    epoch = int(epoch) if epoch else None
    dirs = []
    for root, subdirs, files in os.walk(folder):
        subdirs.sort()
        for d in subdirs:
            if os.path.islink(os.path.join(root, d)):
                sys.exit("payload entry %s is a link" % os.path.join(root, d))
        rel = os.path.relpath(root, folder)
        target = os.path.normpath(os.path.join(dst, rel))
        os.makedirs(target, exist_ok=True)
        dirs.append((root, target))
        for name in sorted(files):
            src = os.path.join(root, name)
            if os.path.islink(src) or not os.path.isfile(src):
                sys.exit("payload entry %s is a link or not a regular file" % src)
            t = os.path.join(target, name)
            shutil.copyfile(src, t)
            os.chmod(t, 0o644)
            m = epoch if epoch is not None else os.stat(src).st_mtime_ns / 1e9
            os.utime(t, ns=(int(m * 1e9),) * 2)
    for root, target in reversed(dirs):
        os.chmod(target, 0o755)
        m = epoch if epoch is not None else os.stat(root).st_mtime_ns / 1e9
        os.utime(target, ns=(int(m * 1e9),) * 2)


# Solid blocks: the installer decodes the blocks of an archive on several
# threads at once, each block whole, so their size bounds both the memory a
# block needs and how finely the work divides. Files that compress (programs,
# tables, texts) share blocks of up to 32 MB, where a large window still pays;
# already-compressed files (media, zip and gzip packs, installers) go into
# blocks of 4 MB, where a window would find almost nothing to reuse.
COMPRESSIBLE_BLOCK = "32m"
PACKED_BLOCK = "4m"
OPTIONS = ["-t7z", "-mx=5", "-m0=BCJ", "-m1=LZMA2", "-mmt=4", "-mtc=off", "-mta=off", "-scsUTF-8",
           "-bso0", "-bsp0"]


def already_compressed(path):
    """True for a file of 64 KiB or more whose first MiB deflate barely shrinks."""
    with open(path, "rb") as f:
        head = f.read(1 << 20)
    return len(head) >= 1 << 16 and len(zlib.compress(head, 1)) > 0.9 * len(head)


def sevenzip(folder, out, bounded_blocks=True):
    """Archives the entries of folder into out (which must not exist).
    bounded_blocks=False gives the former layout: one solid block as far as a
    32-bit process allows."""
    entries = sorted(os.listdir(folder))
    if not bounded_blocks:
        subprocess.run(["7zz", "a"] + OPTIONS + ["-ms=64m", out] + entries, cwd=folder, check=True)
        return
    packed = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            p = os.path.join(root, name)
            if already_compressed(p):
                packed.append(os.path.relpath(p, folder).replace(os.sep, "/"))
    with tempfile.TemporaryDirectory() as tmp:
        listing = os.path.join(tmp, "packed.txt")
        with open(listing, "w", encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in packed))
        first = ["-x@" + listing] if packed else []
        # The folders and the compressible files, then the packed files as
        # new blocks of the same archive (7zz keeps the blocks it has).
        subprocess.run(["7zz", "a"] + OPTIONS + ["-ms=" + COMPRESSIBLE_BLOCK] + first + [out] +
                       entries, cwd=folder, check=True)
        if packed:
            subprocess.run(["7zz", "a"] + OPTIONS + ["-ms=" + PACKED_BLOCK, out,
                            "@" + listing], cwd=folder, check=True)


def archive(folder, out):
    out = os.path.abspath(out)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    if os.path.exists(out):
        os.remove(out)
    if not os.listdir(folder):
        sys.exit("payload folder %s is empty" % folder)
    with tempfile.TemporaryDirectory(dir=os.path.dirname(out)) as tmp:
        staged = os.path.join(tmp, "payload")
        stage(folder, staged)
        sevenzip(staged, out)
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
