#!/usr/bin/env bash
# The uninstaller speaks the language the install used: the demo product
# installed with /Lang:en-US records it, and its uninstaller's confirmation,
# user-data question, feedback form and closing box are English.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
S="$(scratch lang_uninstall)"
UI=("${WR[@]}" "$TB/uidriver.exe")
zelvo_clean
zelvo_netsh_standin
pending_clear
stat_start "$S/reports.jsonl"
"${WR[@]}" "$SETUP" /InstallSlience true /Lang:en-US
check_eq "$?" 0 "install exit code"
check_eq "$(reg_value "$RKEY_LM" Language)" "REG_SZ en-US" "language recorded in the product key"
[[ -f "$PROGRAMS_UNIX/Uninstall Zelvo 看图.lnk" ]] ||
  fail "no English uninstall shortcut: $(ls "$PROGRAMS_UNIX" 2>&1 | tr '\n' ' ')"

"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc")" "$PROGRAM_DIR\\Uninstall.exe" &
run=$!
"${UI[@]}" box Uninstall --text "Do you want to uninstall" --press YES --out "$(dos "$S/ask.txt")" ||
  fail "no English confirmation box"
"${UI[@]}" box Uninstall --text "user data" --press NO --out "$(dos "$S/data.txt")" || fail "no English user-data box"
"${UI[@]}" box "Zelvo 看图 - Uninstall feedback" --timeout 60 --press CANCEL || fail "no English feedback form"
"${UI[@]}" box Uninstall --text "removed" --timeout 60 --press OK --out "$(dos "$S/done.txt")" ||
  fail "no English closing box"
wait "$run"
check_eq "$(tr -d '\r\n' < "$S/rc" 2>/dev/null)" 0 "uninstaller exit code"
check_contains "$S/ask.txt" "Do you want to uninstall Zelvo 看图?" "confirmation text"
check_contains "$S/data.txt" "Also delete the user data of Zelvo 看图 (settings and cache)?" "user-data text"
check_contains "$S/done.txt" "Zelvo 看图 has been removed from your computer." "closing text"
for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
stat_stop
finish
