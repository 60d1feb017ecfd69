#!/usr/bin/env bash
# The toolkit's SVG pictures against an independent renderer: every SVG of the
# skin package, at the five scales, as the toolkit makes it (skinshot --image)
# and as rsvg-convert renders the same file at the same factor, cut to the
# toolkit's size (width = trunc(trunc(width) x factor)); the two must agree
# within a small per-pixel tolerance (svgdiff.py). Pictures in build/skinui-svg.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
# Wine's output goes to a file: a desktop process that a program of this test
# starts would otherwise keep the test's output open, and CTest waiting, until
# the prefix is idle.
wr() { "${WR[@]}" "$@" 2>>"$out/wine.log"; }
out="$ZIN_BUILD/skinui-svg"
rm -rf "$out"; mkdir -p "$out/src"
command -v rsvg-convert >/dev/null || { fail "rsvg-convert missing (librsvg2-bin)"; finish; }
(cd "$out/src" && unzip -q "$ZIN_BUILD/skin/skin.zip" 'Image/*.svg') || fail "no SVG in the package"
mapfile -t svgs < <(cd "$out/src" && ls Image/*.svg 2>/dev/null)
(( ${#svgs[@]} >= 10 )) || fail "only ${#svgs[@]} SVG pictures in the package"
for s in 100 125 150 175 200; do
  zoom="$(awk -v s="$s" 'BEGIN { printf "%.2f", s / 100 }')"
  for name in "${svgs[@]}"; do
    base="$out/$(basename "$name" .svg)-$s"
    size="$(wr "$TB/skinshot.exe" 'D:\skin\skin.zip' 0 "$s" "$(dos "$base.png")" --image "$name" | tr -d '\r')" \
      || { fail "toolkit picture of $name at $s %"; continue; }
    rsvg-convert -z "$zoom" "$out/src/$name" -o "$base-rsvg-full.png" || { fail "rsvg-convert $name at $s %"; continue; }
    /usr/bin/convert "$base-rsvg-full.png" -background none -extent "$size" +repage "$base-rsvg.png" \
      || { fail "cut of the reference of $name"; continue; }
    python3 "$ZIN_SOURCE/tests/skinui/svgdiff.py" "$base.png" "$base-rsvg.png" > "$base.diff" \
      || fail "$name at $s %: $(cat "$base.diff")"
  done
done
# The comparison itself tells pictures apart: a sprite against another sprite fails.
python3 "$ZIN_SOURCE/tests/skinui/svgdiff.py" "$out/BtnMin-100.png" "$out/BtnClose-100-rsvg.png" >/dev/null \
  && fail "different pictures pass the comparison"
(( FAILS )) && tail -n 20 "$out/wine.log" >&2
finish
