#!/usr/bin/env python3
"""Counts text ink inside control rectangles of a picture.

  ink.py PICTURE CONTROLS.tsv [--origin X,Y] [--blank PICTURE2] KEY=RRGGBB ...

CONTROLS.tsv is the control list the window tests read (name, text, role,
state, value, x,y,w,h in the picture, or in the window's client area placed
at X,Y of the picture). KEY is a control name, or ~TEXT for the control whose
text starts with TEXT; it must be visible. A pixel is ink when every channel
is within TOL of the text colour. With --blank (the same page drawn without
texts, client coordinates) only pixels that are not ink there count, so the
ink comes from the text, not from the background. Each control needs MIN ink
pixels. Prints one line per control; exit 1 when one fails, 2 on bad input.
"""
import subprocess
import sys

TOL = 40
MIN = 8
CONVERT = "/usr/bin/convert"


def load(path):
    try:
        size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path], check=True,
                              capture_output=True, text=True).stdout.split()
        raw = subprocess.run([CONVERT, path, "-alpha", "off", "-depth", "8", "rgb:-"], check=True,
                             capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        sys.exit(f"ink: cannot read {path}: {e}")
    w, h = int(size[0]), int(size[1])
    if len(raw) != w * h * 3:
        sys.exit(f"ink: {path}: {len(raw)} bytes for {w}x{h}")
    return w, h, raw


def is_ink(pic, x, y, colour):
    w, h, raw = pic
    if not (0 <= x < w and 0 <= y < h):
        return False
    i = (y * w + x) * 3
    return all(abs(raw[i + k] - colour[k]) <= TOL for k in range(3))


def count(pic, rect, origin, colour, blank=None):
    """Ink pixels of the rectangle (client coordinates); those already ink in blank do not count."""
    x0, y0, rw, rh = rect
    ox, oy = origin
    n = 0
    for y in range(y0, y0 + rh):
        for x in range(x0, x0 + rw):
            if is_ink(pic, x + ox, y + oy, colour) and not (blank and is_ink(blank, x, y, colour)):
                n += 1
    return n


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    picture, table, rest = argv[0], argv[1], argv[2:]
    ox = oy = 0
    blank = None
    specs = []
    i = 0
    while i < len(rest):
        a = rest[i]
        if a == "--origin":
            ox, oy = (int(v) for v in rest[i + 1].split(","))
            i += 2
            continue
        if a == "--blank":
            blank = rest[i + 1]
            i += 2
            continue
        key, _, hexc = a.rpartition("=")
        if not key or len(hexc) != 6:
            sys.exit(f"ink: bad check {a!r}")
        specs.append((key, tuple(int(hexc[k:k + 2], 16) for k in (0, 2, 4))))
        i += 1
    if not specs:
        sys.exit("ink: no checks given")
    rows = []
    with open(table, encoding="utf-8") as f:
        for line in f:
            cols = line.rstrip("\r\n").split("\t")
            if len(cols) < 6 or not cols[3]:
                continue
            visible = (int(cols[3], 16) & 0x8000) == 0
            rows.append((cols[0], cols[1], visible, [int(v) for v in cols[5].split(",")]))
    pic = load(picture)
    pic_blank = load(blank) if blank else None
    failed = 0
    for key, colour in specs:
        if key.startswith("~"):
            hits = [r for r in rows if r[2] and r[1].startswith(key[1:])]
        else:
            hits = [r for r in rows if r[0] == key]
        if len(hits) != 1 or not hits[0][2]:
            print(f"FAIL {key}: {len(hits)} matching controls, visible: {[h[2] for h in hits]}")
            failed += 1
            continue
        x, y, w, h = hits[0][3]
        n = count(pic, (x, y, w, h), (ox, oy), colour, pic_blank)
        ok = w > 0 and h > 0 and n >= MIN
        print(f"{'ok  ' if ok else 'FAIL'} {key}: {n} ink pixels of #{''.join(f'{c:02x}' for c in colour)}"
              f" in {w}x{h}+{x}+{y}" + (" not in the page without texts" if pic_blank else ""))
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
