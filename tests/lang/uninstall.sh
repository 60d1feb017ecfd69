#!/usr/bin/env bash
# The uninstaller speaks the language the install used: the demo product
# installed with /Lang:en-US records it, and its uninstaller's confirmation
# page with the user-data option, feedback page and done page are English.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
S="$(scratch lang_uninstall)"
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
upage VertConfirmView || fail "no confirmation page"
check_eq "$(ufield LabelConfirm 2)" "Do you want to uninstall Zelvo 看图?" "confirmation text"
check_eq "$(ufield CheckClearData 2)" "Also delete the user data of Zelvo 看图 (settings and cache)" "user-data option"
check_eq "$(ufield BtnUninstall 2)" "Uninstall" "uninstall button"
check_eq "$(ufield BtnCancel 2)" "Cancel" "cancel button"
uclick BtnUninstall
upage VertFeedbackView 90 || fail "no English feedback page"
check_eq "$(ufield LabelFeedbackPrompt 2)" "Please tell us why you are uninstalling (optional):" "feedback prompt"
check_eq "$(ufield BtnSkip 2)" "Skip" "feedback skip button"
uclick BtnSkip
upage VertDoneView || fail "no English done page"
check_eq "$(ufield LabelDone 2)" "Zelvo 看图 has been removed from your computer." "closing text"
uclick BtnDone
ugone || fail "window stayed after Done"
wait "$run"
check_eq "$(tr -d '\r\n' < "$S/rc" 2>/dev/null)" 0 "uninstaller exit code"
for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
stat_stop
finish
