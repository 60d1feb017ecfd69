#!/usr/bin/env bash
# The uninstaller's window: Cancel on the confirmation removes nothing (exit code
# 1602); Uninstall, with the user's data and the feedback form filled in, removes the
# product and the data and sends the feedback body (cleaned texts, JSON
# escaping) to the local server (exit code 0).
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
S="$(scratch uninstall_feedback)"
UI=("${WR[@]}" "$TB/uidriver.exe")
zelvo_clean
zelvo_netsh_standin
pending_clear
stat_start "$S/reports.jsonl"
"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "install exit code"
DATA_UNIX="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Local/Zelvo"
mkdir -p "$DATA_UNIX" && echo "zoom=2" > "$DATA_UNIX/settings.ini"

# 1. No on the confirmation.
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc1")" "$PROGRAM_DIR\\Uninstall.exe" &
run=$!
upage VertConfirmView || fail "no confirmation page"
check_eq "$(ufield LabelConfirm 2)" "确定要卸载 Zelvo 看图 吗？" "confirmation text"
uclick BtnCancel
ugone || fail "window stayed after Cancel"
wait "$run"
check_eq "$(tr -d '\r\n' < "$S/rc1" 2>/dev/null)" 1602 "exit code after No"
reg_key_exists "$UKEY" || fail "uninstall entry removed after No"
[[ -f $PROGRAM_UNIX/Zelvo.exe && -f $PROGRAM_UNIX/Uninst.dar0 ]] || fail "files removed after No"
pending_list > "$S/pending1.txt"
check_not_contains "$S/pending1.txt" 'Program Files (x86)\Zelvo' "nothing of the install scheduled after No"
grep -q 'ZinUninst_' "$S/pending1.txt" || fail "temporary copy not scheduled for deletion after No"

# 2. Yes, remove the user's data, send feedback.
printf 'a b\r\nc' > "$S/suggest.txt"
printf '%s' '联系 he said "hi" C:\temp\' > "$S/contact.txt"
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc2")" "$PROGRAM_DIR\\Uninstall.exe" &
run=$!
upage VertConfirmView || fail "no confirmation page (second run)"
check_eq "$(ufield CheckClearData 2)" "同时删除 Zelvo 看图 的用户数据（设置和缓存）" "user-data option"
uselect CheckClearData
uclick BtnUninstall
upage VertFeedbackView || fail "no feedback page"
UWT settextfile ZinUninstall EditSuggestion "$(dos "$S/suggest.txt")" || fail "suggestion not typed"
UWT settextfile ZinUninstall EditContact "$(dos "$S/contact.txt")" || fail "contact not typed"
uselect CheckReason1
uselect CheckReason3
uclick BtnSend
upage VertDoneView || fail "no done page"
check_eq "$(ufield LabelDone 2)" "Zelvo 看图 已成功从您的电脑中卸载。" "final message"
uclick BtnDone
ugone || fail "window stayed after Done"
wait "$run"
check_eq "$(tr -d '\r\n' < "$S/rc2" 2>/dev/null)" 0 "exit code after the uninstall"
for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
[[ -z $(find "$PROGRAM_UNIX" -type f 2>/dev/null) ]] || fail "install folder not emptied"
[[ ! -e $DATA_UNIX ]] || fail "user data folder left"
# The temporary copy goes at reboot with the statistics DLLs it loaded and its folder.
pending_list > "$S/pending.txt"
for f in Uninstall.exe qmstat.dll udp_qm.dll; do
  grep -qE "ZinUninst_[0-9A-F]+\\\\$f\$" "$S/pending.txt" || fail "temporary $f not scheduled for deletion"
done
grep -qE 'ZinUninst_[0-9A-F]+$' "$S/pending.txt" || fail "temporary folder not scheduled for deletion"
stat_stop

python3 - "$S/reports.jsonl" > "$S/feedback.txt" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    e = json.loads(line)
    if e.get("kind") == "http" and e.get("path") == "/api/v1/feedback/add":
        print("BODY " + e["body"])
        b = json.loads(e["body"])
        print("KEYS " + ",".join(b))
        for k in ("come_from", "content_ids", "uninstsuggest", "contact"):
            print("%s=%s" % (k, b.get(k)))
PY
check_eq "$(grep -c '^BODY' "$S/feedback.txt")" 1 "feedback posts"
check_contains "$S/feedback.txt" \
  'BODY {"come_from":32772,"content_ids":"1,3","uninstsuggest":"abc","contact":"联系hesaid\"hi\"C:\\temp\\"}' \
  "feedback body"
check_contains "$S/feedback.txt" 'KEYS come_from,content_ids,uninstsuggest,contact' "field order"
check_contains "$S/feedback.txt" 'contact=联系hesaid"hi"C:\temp\' "contact as decoded"
check_eq "$(report_kinds "$S/reports.jsonl")" "1 2 2" "install, uninstall and feedback reported (kind 2 each)"
zelvo_clean
finish
