#!/usr/bin/env python3
"""bulkpayload.py OUT --from DIR --files N --stamp FILE

A copy of the payload DIR with N small files more under data/bulk/ (texts
that differ, so each is written on its own): its unpack lasts long enough
to be caught from outside."""
import argparse
import os
import shutil


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--from", dest="src", required=True)
    ap.add_argument("--files", type=int, required=True)
    ap.add_argument("--stamp", required=True)
    a = ap.parse_args()
    if os.path.exists(a.out):
        shutil.rmtree(a.out)
    shutil.copytree(a.src, a.out)
    bulk = os.path.join(a.out, "data", "bulk")
    os.makedirs(bulk)
    for i in range(a.files):
        with open(os.path.join(bulk, "part%05d.txt" % i), "w", encoding="ascii") as f:
            f.write(("bulk part %d\n" % i) * (1 + i % 64))
    with open(a.stamp, "w", encoding="ascii") as f:
        f.write("%d\n" % a.files)


if __name__ == "__main__":
    main()
