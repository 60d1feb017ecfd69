#!/usr/bin/env bash
# skinshot renders of the three pages at 100..200 % into build/skinui-shots,
# each the scaled window size.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
out="$ZIN_BUILD/skinui-shots"
mkdir -p "$out"
identify=/usr/bin/identify
for page in 0 1 2; do
  for s in 100 125 150 175 200; do
    f="$out/page$page-$s.png"
    rm -f "$f"
    args=()
    [[ $page == 1 ]] && args=(--progress ProgressInstall=37)
    "${WR[@]}" "$TB/skinshot.exe" 'D:\skin\skin.zip' "$page" "$s" "$(dos "$f")" "${args[@]}" >/dev/null \
      || fail "skinshot page $page at $s %"
    check_eq "$($identify -format '%wx%h' "$f" 2>/dev/null)" "$((600 * s / 100))x$((460 * s / 100))" "size of $f"
  done
done
# A hover and a disabled button for people to look at.
"${WR[@]}" "$TB/skinshot.exe" 'D:\skin\skin.zip' 0 150 "$(dos "$out/page0-150-hot.png")" --hot BtnInstall --focus EditInstallPath >/dev/null || fail "hot render"
"${WR[@]}" "$TB/skinshot.exe" 'D:\skin\skin.zip' 0 150 "$(dos "$out/page0-150-off.png")" --disable BtnInstall --select CheckLicence=0 >/dev/null || fail "disabled render"
# A package without the layout: exit code 1, no picture.
rm -f "$out/none.png"
"${WR[@]}" "$TB/skinshot.exe" 'D:\skin\skin.zip' 0 100 "$(dos "$out/none.png")" --layout Layout/Missing.xml >/dev/null 2>&1
check_eq "$?" "1" "missing layout exit code"
[[ ! -f $out/none.png ]] || fail "picture written for a missing layout"
finish
