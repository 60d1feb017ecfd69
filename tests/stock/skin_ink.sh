#!/usr/bin/env bash
# Every text of every page is drawn: off-screen renders of the three pages at
# the five scales, with the shipped skin and with a copy whose font table names
# a face no machine has; each text control's rectangle holds ink in its text
# colour that the same page drawn without texts does not. Pictures go to
# build/skin-ink/<prefix kind>/.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
# Wine's output goes to a file: a desktop process that a program of this test
# starts would otherwise keep the test's output open, and CTest waiting, until
# the prefix is idle.
wr() { "${WR[@]}" "$@" 2>>"$out/wine.log"; }
source "$ZIN_SOURCE/tests/stock/inklib.sh"
out="$ZIN_BUILD/skin-ink/$ZIN_PREFIX_KIND"
rm -rf "$out"; mkdir -p "$out"
# The face of the font table, replaced in a copy of the package.
cp "$ZIN_BUILD/skin/skin.zip" "$out/noface.zip"
(cd "$out" && unzip -p noface.zip font.xml > font.xml) || fail "font table not in the package"
grep -q '微软雅黑' "$out/font.xml" || fail "font table names no 微软雅黑"
sed -i 's/微软雅黑/Zelvo Missing Face/g' "$out/font.xml"
(cd "$out" && zip -q noface.zip font.xml) || fail "cannot rewrite the font table"
# The skin's table texts as the demo installer carries them.
bundle="$(dos "$ZIN_BUILD/lang/zelvo_setup.txt")"
for pkg in skin noface; do
  zipdos='D:\skin\skin.zip'
  [[ $pkg == noface ]] && zipdos="$(dos "$out/noface.zip")"
  for s in 100 125 150 175 200; do
    for page in 0 1 2; do
      f="$out/$pkg-$page-$s"
      wr "$TB/skinshot.exe" "$zipdos" "$page" "$s" "$(dos "$f.png")" --lang "$bundle" zh-CN \
        --rects "$(dos "$f.tsv")" >/dev/null \
        || { fail "render of page $page at $s % ($pkg)"; continue; }
      wr "$TB/skinshot.exe" "$zipdos" "$page" "$s" "$(dos "$f-blank.png")" --lang "$bundle" zh-CN \
        --blank-texts >/dev/null \
        || { fail "render without texts of page $page at $s % ($pkg)"; continue; }
      mapfile -t checks < <(ink_checks "$page")
      python3 "$INK" "$f.png" "$f.tsv" --blank "$f-blank.png" "${checks[@]}" > "$f.ink" 2>&1 \
        || fail "texts missing on page $page at $s % ($pkg): $(grep -v '^ok' "$f.ink" | tr '\n' ' ')"
    done
  done
done
(( FAILS )) && tail -n 20 "$out/wine.log" >&2
finish
