#!/usr/bin/env python3
"""Compares two pictures of one size pixel by pixel (premultiplied RGBA).

  svgdiff.py OURS.png REFERENCE.png

A pixel differs when a channel is more than TOL apart. Edges are
anti-aliased differently by two renderers, so up to EDGE of the pixels may
differ; the mean difference over all channels must stay within MEAN. Prints
the figures; exit 1 when the pictures disagree, 2 on bad input.
"""
import subprocess
import sys

TOL = 40
EDGE = 0.02
MEAN = 3.0


def load(path):
    try:
        size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path], check=True,
                              capture_output=True, text=True).stdout.split()
        raw = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgba:-"], check=True,
                             capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        sys.exit(f"svgdiff: cannot read {path}: {e}")
    w, h = int(size[0]), int(size[1])
    if len(raw) != w * h * 4:
        sys.exit(f"svgdiff: {path}: {len(raw)} bytes for {w}x{h}")
    return w, h, raw


def premultiplied(raw):
    out = bytearray(len(raw))
    for i in range(0, len(raw), 4):
        a = raw[i + 3]
        out[i] = (raw[i] * a + 127) // 255
        out[i + 1] = (raw[i + 1] * a + 127) // 255
        out[i + 2] = (raw[i + 2] * a + 127) // 255
        out[i + 3] = a
    return out


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    (w1, h1, a), (w2, h2, b) = load(argv[0]), load(argv[1])
    if (w1, h1) != (w2, h2):
        print(f"FAIL size {w1}x{h1} against {w2}x{h2}")
        return 1
    a, b = premultiplied(a), premultiplied(b)
    total = 0
    differing = 0
    worst = 0
    for i in range(0, len(a), 4):
        d = max(abs(a[i + k] - b[i + k]) for k in range(4))
        total += sum(abs(a[i + k] - b[i + k]) for k in range(4))
        worst = max(worst, d)
        if d > TOL:
            differing += 1
    n = w1 * h1
    mean = total / (4 * n)
    ok = differing <= EDGE * n and mean <= MEAN
    print(f"{'ok  ' if ok else 'FAIL'} {w1}x{h1}: {differing} of {n} pixels differ by more than {TOL}"
          f" ({100.0 * differing / n:.2f} %), mean difference {mean:.2f}, largest {worst}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
