#!/usr/bin/env python3
"""Compares an installed folder with the payload it came from.

checktree.py SRC DST [--absent NAME ...] [--extra NAME ...]

Every file of SRC must be in DST with the same bytes, except the paths named by
--absent (relative, forward slashes), which must be missing. DST may hold no
other entry than the ones named by --extra (a name there admits everything
below it). Prints "ok FILES BYTES" or the differences; exit status 1 on any.
"""
import argparse
import filecmp
import os
import sys


def tree(base):
    out = {}
    for root, dirs, files in os.walk(base):
        rel = os.path.relpath(root, base)
        for n in dirs + files:
            p = os.path.normpath(os.path.join(rel, n)).replace(os.sep, "/")
            out[p] = os.path.join(root, n)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("src")
    ap.add_argument("dst")
    ap.add_argument("--absent", nargs="*", default=[])
    ap.add_argument("--extra", nargs="*", default=[])
    a = ap.parse_args()
    if not os.path.isdir(a.dst):
        print("missing folder %s" % a.dst)
        return 1
    src, dst = tree(a.src), tree(a.dst)
    bad, files, size = [], 0, 0
    for rel, p in sorted(src.items()):
        if rel in a.absent:
            if rel in dst:
                bad.append("still there: " + rel)
            continue
        if rel not in dst:
            bad.append("missing: " + rel)
        elif os.path.isfile(p):
            if not os.path.isfile(dst[rel]) or not filecmp.cmp(p, dst[rel], shallow=False):
                bad.append("differs: " + rel)
            else:
                files += 1
                size += os.path.getsize(p)
    for rel in sorted(dst):
        if rel in src or any(rel == e or rel.startswith(e + "/") for e in a.extra):
            continue
        bad.append("unexpected: " + rel)
    if bad:
        print("\n".join(bad[:20]) + ("\n... %d more" % (len(bad) - 20) if len(bad) > 20 else ""))
        return 1
    print("ok %d %d" % (files, size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
