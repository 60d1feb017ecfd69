#!/usr/bin/env python3
"""Which pictures a screenshot of the window shows where they carry texts.

  pictures.py SHOT X,Y SCALE REGIONS --want PIC... --not PIC...

REGIONS: "x,y,w,h x,y,w,h ..." in the window's units at 100 % (scaled by
SCALE percent), the places where the pictures carry texts. The window's
client area is at X,Y of SHOT. Each PIC is a picture as the toolkit makes it
at the scale (client coordinates). Passes when the screenshot matches one
--want picture in every region (under 1 % of the pixels differ) and differs
clearly from every --not picture (over 3 %). Exit 1 when it does not, 2 on bad
input; one line per picture either way.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stock"))
from ink import load  # noqa: E402

TOL = 40


def differing(shot, origin, pic, regions):
    sw, sh, sraw = shot
    pw, ph, praw = pic
    ox, oy = origin
    n = total = 0
    for x0, y0, w, h in regions:
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                if not (0 <= x < pw and 0 <= y < ph and 0 <= x + ox < sw and 0 <= y + oy < sh):
                    sys.exit(f"pictures: region {x0},{y0},{w},{h} leaves the pictures")
                i, j = (y * pw + x) * 3, ((y + oy) * sw + x + ox) * 3
                total += 1
                if any(abs(praw[i + k] - sraw[j + k]) > TOL for k in range(3)):
                    n += 1
    return n / total if total else 1.0


def main(argv):
    if len(argv) < 6 or "--want" not in argv or "--not" not in argv:
        sys.exit(__doc__)
    shot_path, origin, scale, areas = argv[:4]
    rest = argv[4:]
    w, n = rest.index("--want"), rest.index("--not")
    want = rest[w + 1:n] if w < n else rest[w + 1:]
    avoid = rest[n + 1:w] if n < w else rest[n + 1:]
    try:
        ox, oy = (int(v) for v in origin.split(","))
        s = int(scale)
        regions = []
        for r in areas.split():
            x, y, rw, rh = (int(v) for v in r.split(","))
            regions.append((x * s // 100, y * s // 100, rw * s // 100, rh * s // 100))
    except ValueError:
        sys.exit(f"pictures: bad origin, scale or region: {origin} {scale} {areas}")
    if not want or not avoid or not regions:
        sys.exit(__doc__)
    shot = load(shot_path)
    ok = True
    best = min((differing(shot, (ox, oy), load(p), regions), p) for p in want)
    print(f"{'ok' if best[0] < 0.01 else 'FAIL'} want {os.path.basename(best[1])}: {best[0]:.2%} of the pixels differ")
    ok &= best[0] < 0.01
    for p in avoid:
        d = differing(shot, (ox, oy), load(p), regions)
        print(f"{'ok' if d > 0.03 else 'FAIL'} not {os.path.basename(p)}: {d:.2%} of the pixels differ")
        ok &= d > 0.03
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
