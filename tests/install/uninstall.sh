#!/usr/bin/env bash
# Install the demo product silently, then remove it with its own uninstaller.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch install_uninstall)"
zelvo_clean
zelvo_netsh_standin
stat_start "$S/reports.jsonl"
pending() {
  reg_query936 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations | tr -d '\r'
}
wine reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations /f >/dev/null 2>&1

"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "install exit code"
[[ -f $PROGRAM_UNIX/Uninstall.exe ]] || fail "Uninstall.exe not installed"

"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc")" "$PROGRAM_DIR\\Uninstall.exe" /S
check_eq "$(tr -d '\r\n' < "$S/rc")" 0 "uninstaller exit code"

"${WR[@]}" "$TB/svcstate.exe" ZelvoSvc > "$S/svc.txt"
check_contains "$S/svc.txt" "MISSING" "service removed"
for c in '{8F2D4A61-3B7C-4E19-A5D2-6C0E9B4F7A52}' '{A3E5C7B9-1D2F-4A6B-8C0E-4F6A8B2C9D73}'; do
  ! reg_key_exists "HKCR\\CLSID\\$c" 64 || fail "shell extension $c still registered"
done
[[ ! -e "$DESKTOP_UNIX/Zelvo 看图.lnk" ]] || fail "desktop shortcut left"
[[ ! -e $PROGRAMS_UNIX ]] || fail "start-menu folder left"
for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
check_eq "$(reg_value "$RUN_KEY" Zelvo)" "" "autostart value removed"
# The firewall rules the install added, deleted through netsh by its full path.
tr -d '\r' < "$NETSH_LOG" > "$S/netsh.txt" 2>/dev/null
sed -n 4p "$S/netsh.txt" > "$S/netsh4.txt"
check_contains "$S/netsh4.txt" \
  "advfirewall firewall delete rule name=\"Zelvo\" program=\"$PROGRAM_DIR\\ZelvoSync.exe\"" "firewall rules deleted"
if [[ -e $PROGRAM_UNIX ]]; then
  left="$(find "$PROGRAM_UNIX" -type f | wc -l)"
  # What is left must be scheduled for deletion at the next reboot.
  pending > "$S/pending.txt"
  check_contains "$S/pending.txt" 'Zelvo' "leftovers of the install folder scheduled"
  echo "install folder still holds $left file(s), scheduled at reboot"
fi
pending > "$S/pending.txt"
grep -q 'ZinUninst_' "$S/pending.txt" || fail "temporary copy of the uninstaller not scheduled for deletion"
stat_stop
check_eq "$(report_kinds "$S/reports.jsonl")" "1 2" "install reported as 1, uninstall as 2"
check_contains "$S/reports.jsonl" '"path": "/api/UnInstallStat"' "HTTP uninstall report"

# Installing again after the removal behaves like a first installation.
stat_start "$S/reports2.jsonl"
"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "second install exit code"
stat_stop
check_eq "$(report_kinds "$S/reports2.jsonl")" "1" "install after uninstall reported as kind 1"
zelvo_clean
finish
