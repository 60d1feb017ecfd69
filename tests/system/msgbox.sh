#!/usr/bin/env bash
# Lua_MsgBox: what is read depends on the number of values; the UI driver
# answers each box and reads its text.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch system_msgbox)"
DS="$(dos "$S")"
cp "$ZIN_SOURCE/tests/system/msgbox.lua" "$S/"
tag="$$"
# name | box title to find | button | text shown | result | values...
cases=(
  "one||OK|消息一 $tag|1|one|消息一 $tag"
  "two|标题二 $tag|OK|second $tag|1|two|second $tag|标题二 $tag"
  "three|cap3 $tag|CANCEL|third $tag|2|three|third $tag|cap3 $tag|1"
  "yesno|cap4 $tag|NO|fourth $tag|7|three|fourth $tag|cap4 $tag|4"
  "four||OK||1|four|ignored $tag|ignored $tag"
  "none||OK||1|none"
)
for c in "${cases[@]}"; do
  IFS='|' read -r -a f <<<"$c"
  name="${f[0]}" title="${f[1]}" press="${f[2]}" text="${f[3]}" want="${f[4]}"
  "${WR[@]}" "$TB/uidriver.exe" box "$title" --from "$DS" --press "$press" --out "$DS\\$name.txt" --timeout 20 &
  upid=$!
  got="$(timeout 40 "${WR[@]}" "$TB/luahost.exe" "$DS\\msgbox.lua" "${f[@]:5}" | tr -d '\r')"
  wait "$upid"
  check_eq "$?" 0 "$name: box found and answered"
  check_eq "$got" "$want" "$name: result"
  check_eq "$(cat "$S/$name.txt" 2>/dev/null)" "$text" "$name: message text"
done
finish
