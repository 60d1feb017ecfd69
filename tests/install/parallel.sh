#!/usr/bin/env bash
# Two silent installs of the demo product at once (silent runs are not single
# instance): both complete, the installed files are the payload's, and neither
# moved the other's files aside into the temporary folder.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
S="$(scratch install_parallel)"
TEMP_UNIX="$WINEPREFIX/drive_c/users/$(whoami)/Temp"
zelvo_clean
zelvo_netsh_standin
pending_clear
rm -f "$TEMP_UNIX"/JsZ*.tmp
trap 'zelvo_clean' EXIT
for round in 1 2; do
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc$round-a")" "$(dos "$SETUP")" /InstallSlience true &
  a=$!
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc$round-b")" "$(dos "$SETUP")" /InstallSlience true &
  b=$!
  wait "$a" "$b"
  check_eq "$(tr -d '\r\n' < "$S/rc$round-a" 2>/dev/null)" 0 "round $round: first installer's exit code"
  check_eq "$(tr -d '\r\n' < "$S/rc$round-b" 2>/dev/null)" 0 "round $round: second installer's exit code"
  while IFS= read -r f; do
    [[ $f == ./http.cer ]] && continue
    cmp -s "$ZIN_BUILD/product/payload/$f" "$PROGRAM_UNIX/$f" || fail "round $round: $f is not the payload's"
  done < <(cd "$ZIN_BUILD/product/payload" && find . -type f)
  left="$(find "$TEMP_UNIX" -maxdepth 1 -name 'JsZ*.tmp' | wc -l | tr -d ' ')"
  check_eq "$left" 0 "round $round: payload copies moved into %TEMP%"
  pending_list > "$S/pending$round.txt"
  check_not_contains "$S/pending$round.txt" 'JsZ' "round $round: files scheduled for deletion at reboot"
  check_eq "$(reg_value "$UKEY" InstallLocation)" "REG_SZ $PROGRAM_DIR" "round $round: uninstall entry"
done
finish
