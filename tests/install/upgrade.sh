#!/usr/bin/env bash
# Upgrades run silently: version N installed in a folder of its own with its
# main program running, then N+1 with each update switch of the install
# script. N+1 goes to N's folder, is reported as kind 3, keeps MerchantID and
# UnionId and replaces the version values, replaces the service and the
# running program; the file N+1 dropped goes. Then N over N+1 (an older
# version installs over a newer one), and the uninstall leaves nothing.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
source "$ZIN_SOURCE/tests/install/upgrade_lib.sh"
S="$(scratch install_upgrade)"
UI=("${WR[@]}" "$TB/uidriver.exe")
zelvo_netsh_standin
trap 'upgrade_clean' EXIT

# case NAME STARTED(yes|no) SWITCHES...: STARTED is whether the script starts
# the new main program after the upgrade.
n=0
case_() {
  local name="$1" started="$2"; shift 2
  n=$((n + 1))
  stat_start "$S/reports$n.jsonl"
  install_n_running "$name"
  "${WR[@]}" "$SETUP_NEXT" -uid=26311 "$@"
  check_eq "$?" 0 "$name: exit code of N+1"
  main_ended "$name"
  check_next_installed "$name"
  if [[ $started == yes ]]; then
    "${UI[@]}" wait ZelvoMainWindow --timeout 30 || fail "$name: N+1's Zelvo.exe not started"
  fi
  case "$*" in
    *sUpdate*|*srvUpdate*) check_eq "$(reg_value "$RKEY_CU" RunToTray)" "REG_DWORD 0x1" "$name: RunToTray" ;;
    *) check_eq "$(reg_value "$RKEY_CU" RunToTray)" "" "$name: no RunToTray" ;;
  esac
  "${UI[@]}" close ZelvoMainWindow >/dev/null 2>&1
  "${UI[@]}" gone ZelvoMainWindow --timeout 30 >/dev/null 2>&1
  stat_stop
  check_eq "$(report_kinds "$S/reports$n.jsonl")" "1 3" "$name: reports of N and N+1"
}

case_ "/sUpdate" yes /sUpdate
case_ "-sUpdate" yes -sUpdate
case_ "/srvUpdate" yes /srvUpdate
case_ "/NormalUpdate, silent" no /NormalUpdate /InstallSlience true
case_ "/ForceUpdate, silent" yes /ForceUpdate /InstallSlience true

# N over N+1: installs like any second installation, with N's files and values;
# what N+1 added goes, unless the user changed it since: then it stays, logged.
echo "changed by the user" > "$UP_UNIX/data/added.txt"
DOWN_LOG="$TEMP_UNIX/Install_$(date +%Y-%m-%d).log"
: > "$DOWN_LOG" 2>/dev/null
stat_start "$S/reports-down.jsonl"
"${WR[@]}" "$SETUP_N" /InstallSlience true
check_eq "$?" 0 "exit code of N over N+1"
stat_stop
check_eq "$(report_kinds "$S/reports-down.jsonl")" "3" "N over N+1 reported as kind 3"
cmp -s "$UP_UNIX/Zelvo.exe" "$PAY_N/Zelvo.exe" || fail "N's Zelvo.exe not back"
check_eq "$(reg_value "$UKEY" DisplayVersion)" "REG_SZ 2.0.0.16" "N's version recorded"
check_eq "$(reg_value "$UKEY" InstallLocation)" "REG_SZ $UP_DIR" "same folder"
check_eq "$(cat "$UP_UNIX/data/added.txt" 2>/dev/null)" "changed by the user" "the file of N+1 the user changed stays"
check_contains "$DOWN_LOG" 'added.txt was changed since it was installed, kept' "the kept file logged"
check_not_contains "$UP_UNIX/Uninst.rec" "added.txt" "N's record names the file of N+1"
# It is the user's now: the uninstall leaves it (the uninstall tests check that).
rm -f "$UP_UNIX/data/added.txt"

check_uninstall_leaves_nothing
[[ ! -e $UP_UNIX/data/added.txt ]] || fail "data\\added.txt left after the uninstall"
finish
