#!/usr/bin/env bash
# The part of a skin package the uninstaller carries: the uninstaller's layout,
# what it includes and every picture it names (with a PNG's scale variants),
# nothing else; a package without the layout gives no part (exit 3) and a
# package that is no ZIP is refused (exit 2), both writing nothing.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch uninstall_skinpart)"
tool=(python3 "$ZIN_SOURCE/tools/uninstskin.py")
"${tool[@]}" "$ZIN_BUILD/skin/skin.zip" "$S/part.zip"
check_eq "$?" 0 "shipped skin"
python3 - "$ZIN_BUILD/skin/skin.zip" "$S/part.zip" > "$S/check.txt" <<'PY' || fail "part: $(cat "$S/check.txt")"
import re, sys, zipfile
full, part = (zipfile.ZipFile(p) for p in sys.argv[1:])
got = {n for n in part.namelist() if not n.endswith("/")}
layout = part.read("Layout/Uninstall.xml").decode("utf-8")
pics = set(re.findall(r"(Image/[^'\"\s]+)", layout))
want = {"Layout/Uninstall.xml", "font.xml"} | pics
problems = []
if got != want:
    problems.append("entries %s, want %s" % (sorted(got ^ want), "the layout's"))
for n in got:
    if part.read(n) != full.read(n):
        problems.append("%s differs from the package's" % n)
if "Layout/Layout.xml" in got or any(n.endswith(".png") and n not in pics for n in got):
    problems.append("installer pages carried")
print("; ".join(problems) or "ok")
sys.exit(1 if problems else 0)
PY
# A PNG the layout names comes with its scale variants.
mkdir -p "$S/src/Layout" "$S/src/Image"
printf '<Window><Include source="font.xml" /><Label bkimage="Image/Bk.png" /></Window>' > "$S/src/Layout/Uninstall.xml"
printf '<Window />' > "$S/src/font.xml"
for f in Bk.png Bk@150.png Other.png; do echo "$f" > "$S/src/Image/$f"; done
(cd "$S/src" && zip -qr "$S/own.zip" Layout Image font.xml)
"${tool[@]}" "$S/own.zip" "$S/own-part.zip"
check_eq "$?" 0 "own skin"
check_eq "$(unzip -Z1 "$S/own-part.zip" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ')" \
  "Image/Bk.png Image/Bk@150.png Layout/Uninstall.xml font.xml " "own skin's part"
# No uninstaller pages, or no ZIP: nothing written.
(cd "$S/src" && rm Layout/Uninstall.xml && echo '<Window />' > Layout/Layout.xml && zip -qr "$S/noun.zip" Layout font.xml)
"${tool[@]}" "$S/noun.zip" "$S/noun-part.zip"
check_eq "$?" 3 "skin without uninstaller pages"
echo "not a zip" > "$S/bad.zip"
"${tool[@]}" "$S/bad.zip" "$S/bad-part.zip" 2>/dev/null
check_eq "$?" 2 "not a ZIP package"
[[ ! -e $S/noun-part.zip && ! -e $S/bad-part.zip && ! -e $S/bad-part.zip.part ]] || fail "a part written for a refused package"
finish
