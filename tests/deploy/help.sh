#!/usr/bin/env bash
# "/?" started without a console to write to: the list of switches in a box,
# in the run's language (the default's, or the one /Lang: forces), exit code
# 0, nothing installed.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch deploy_help)"
SETUP="$ZIN_BUILD/ZelvoSetup.exe"
# language | extra switch | box title | texts the box lists
for c in "zh-CN||安装程序命令行参数|/D=路径|/S " "en-US|/Lang:en-US|Setup switches|/D=path|/S "; do
  IFS='|' read -r tag opt title d quiet <<<"$c"
  rm -f "$S/rc"
  # shellcheck disable=SC2086
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc")" "$(dos "$SETUP")" '/?' $opt </dev/null >/dev/null 2>&1 &
  pid=$!
  "${WR[@]}" "$TB/uidriver.exe" box "$title" --from "$(dos "$S/rc")" --timeout 60 --press OK \
    --out "$(dos "$S/box-$tag.txt")" || fail "$tag: no box '$title' with the switches"
  wait "$pid"
  check_eq "$(tr -d '\r\n' < "$S/rc" 2>/dev/null)" 0 "$tag: exit code"
  check_contains "$S/box-$tag.txt" "$d" "$tag: the box lists /D="
  check_contains "$S/box-$tag.txt" "$quiet" "$tag: the box lists /S"
done
finish
