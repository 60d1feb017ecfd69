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
        entries = sorted(os.listdir(staged))
        # Solid LZMA2 with BCJ for executables; solid blocks capped for a 32-bit process.
        cmd = ["7zz", "a", "-t7z", "-mx=5", "-m0=BCJ", "-m1=LZMA2", "-ms=64m", "-mmt=4", "-mtc=off",
               "-mta=off", "-bso0", "-bsp0", out] + entries
        subprocess.run(cmd, cwd=staged, check=True)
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
