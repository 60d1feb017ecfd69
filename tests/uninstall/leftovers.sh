#!/usr/bin/env bash
# Silent uninstall of an install whose configuration names a folder that no
# longer exists, without "qmstat.dll", with a product program still running
# from the install folder: the folder is found from "InstallLocation", the
# running program (which can be moved but not deleted) goes to the staging
# folder and is scheduled for deletion at reboot, the rest is removed, and no
# report is sent.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
S="$(scratch uninstall_leftovers)"
zelvo_clean
zelvo_netsh_standin
pending_clear
stat_start "$S/reports.jsonl"
"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "install exit code"
[[ -f $PROGRAM_UNIX/qmstat.dll ]] || fail "qmstat.dll not installed"
rm -f "$PROGRAM_UNIX/qmstat.dll"
# The configuration data file, as text, naming a folder that is gone.
{ cat "$ZIN_BUILD/gen/scripts/global_var.lua"; printf '\nglobal_install_path = [[C:\\Gone\\Zelvo]]\n'; } \
  > "$PROGRAM_UNIX/Uninst.dar0"
# A program of the product still running from the install folder (its
# service program, which the uninstall stops as a service, not by name).
cp "$TB/dummy.exe" "$PROGRAM_UNIX/ZelvoService.exe"
"${WR[@]}" "$PROGRAM_DIR\\ZelvoService.exe" --sleep 120000 --mark "$(dos "$S/held.mark")" &
holder=$!
trap 'kill $holder 2>/dev/null' EXIT
wait_for 20 test -s "$S/held.mark" || fail "held program did not start"
# The install's report has arrived before the uninstall's are counted.
wait_for 20 eval '[[ $(report_kinds "$S/reports.jsonl" 2>/dev/null) == 1 ]]' || fail "no report of the install"
before="$(wc -l < "$S/reports.jsonl")"

"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc")" "$PROGRAM_DIR\\Uninstall.exe" /S
check_eq "$(tr -d '\r\n' < "$S/rc")" 0 "uninstaller exit code"

for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
if [[ -e $PROGRAM_UNIX ]]; then
  find "$PROGRAM_UNIX" > "$S/left.txt"
  [[ -z $(find "$PROGRAM_UNIX" -type f) ]] || fail "install folder not emptied: $(tr '\n' ' ' < "$S/left.txt")"
fi
pending_list > "$S/pending.txt"
kill -0 "$holder" 2>/dev/null || fail "held program ended"
# The running image was moved to the temporary folder and scheduled.
moved=""
while IFS= read -r p; do
  u="$(unix "$p")"
  if [[ -f $u ]] && cmp -s "$u" "$TB/dummy.exe"; then moved="$p"; fi
done < <(grep -i 'JsZ' "$S/pending.txt")
[[ -n $moved ]] || fail "running program not moved to the staging folder and scheduled: $(cat "$S/pending.txt")"
echo "running program moved to $moved"

stat_stop
check_eq "$(tail -n +$((before + 1)) "$S/reports.jsonl" | wc -l | tr -d ' ')" 0 "reports sent by the uninstall"
check_eq "$(report_kinds "$S/reports.jsonl")" "1" "only the install reported"
check_not_contains "$S/reports.jsonl" "UnInstallStat" "no HTTP uninstall report"
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
zelvo_clean
finish
