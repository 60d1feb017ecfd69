#!/usr/bin/env bash
# A script's box with Chinese texts on a machine whose message font has no
# Chinese glyphs: the box shows, is answered, and its picture is kept for a
# look (build/box-glyphs-<prefix kind>.png). Which family it draws in is
# checked by SkinFont.BoxTextsGetAFamilyWithEveryGlyph.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
[[ -n ${DISPLAY:-} ]] || { fail "no X screen for prefix kind $ZIN_PREFIX_KIND"; finish; }
S="$(scratch box_glyphs)"
cp "$ZIN_SOURCE/tests/system/msgbox.lua" "$S/"
title="Lumen Photo - 安装 $$"
got="$S/result.txt"
"${WR[@]}" "$TB/luahost.exe" "$(dos "$S/msgbox.lua")" two \
  "检测到 Lumen Photo 正在运行，选择[确定]强制关闭，[取消]取消安装" "$title" > "$got" &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" wait '#32770' "$title" --timeout 60 || fail "no box"
sleep 1
/usr/bin/import -window root "$ZIN_BUILD/box-glyphs-$ZIN_PREFIX_KIND.png" 2>/dev/null || fail "no screenshot"
"${WR[@]}" "$TB/uidriver.exe" box "$title" --press OK --out "$(dos "$S/text.txt")" || fail "box not answered"
wait "$pid"
check_eq "$(tr -d '\r\n' < "$got")" 1 "box result"
check_contains "$S/text.txt" "检测到 Lumen Photo 正在运行" "box text"
finish
