#!/usr/bin/env python3
"""mkvariant.py OUT [--from DIR] [--copy REL=FILE] [--text REL=TEXT] [--append REL=TEXT]
                    [--drop REL] [--stamp FILE]

Makes the payload folder OUT afresh: a copy of DIR, then each change in the
order given (REL is a path inside OUT, "/"-separated). Every entry gets the
same fixed time, as the product's payload does.
"""
import argparse
import os
import shutil
import sys

FIXED = 1767225600  # 2026-01-01 00:00:00 UTC


def pair(text):
    rel, sep, value = text.partition("=")
    if not sep or not rel:
        raise argparse.ArgumentTypeError("want REL=VALUE, got %r" % text)
    return rel, value


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--from", dest="src")
    ap.add_argument("--copy", type=pair, action="append", default=[])
    ap.add_argument("--text", type=pair, action="append", default=[])
    ap.add_argument("--append", type=pair, action="append", default=[])
    ap.add_argument("--drop", action="append", default=[])
    ap.add_argument("--stamp")
    a = ap.parse_args()
    if os.path.exists(a.out):
        shutil.rmtree(a.out)
    if a.src:
        shutil.copytree(a.src, a.out)
    else:
        os.makedirs(a.out)

    def target(rel):
        p = os.path.join(a.out, *rel.split("/"))
        os.makedirs(os.path.dirname(p), exist_ok=True)
        return p

    for rel, src in a.copy:
        shutil.copyfile(src, target(rel))
    for rel, text in a.text:
        with open(target(rel), "wb") as f:
            f.write(text.encode("utf-8"))
    for rel, text in a.append:
        p = target(rel)
        if not os.path.isfile(p):
            sys.exit("mkvariant: nothing to append to: " + rel)
        with open(p, "ab") as f:
            f.write(text.encode("utf-8"))
    for rel in a.drop:
        p = os.path.join(a.out, *rel.split("/"))
        if not os.path.isfile(p):
            sys.exit("mkvariant: nothing to drop: " + rel)
        os.remove(p)
    for folder, dirs, files in os.walk(a.out):
        for n in dirs + files:
            os.utime(os.path.join(folder, n), (FIXED, FIXED))
    if a.stamp:
        open(a.stamp, "w").close()


if __name__ == "__main__":
    main()
