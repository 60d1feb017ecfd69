#!/usr/bin/env bash
# An unattended upgrade that a deployment tool stops while it unpacks: its
# windows are asked to close (taskkill without /F), or the session ends
# (WM_QUERYENDSESSION, WM_ENDSESSION), with /S or /InstallUnattended true. Each ends with 1602 after rolling
# back: the installed version's files (by hash) and its entry are as they
# were, and no journal, moved file or file of the new version is left. An
# unattended run nobody stops still completes (the watch changes nothing).
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
source "$ZIN_SOURCE/tests/install/upgrade_lib.sh"
S="$(scratch deploy_cancel)"
SETUP_BULK="$TB/install/ZelvoBulkSetup.exe"
JOURNAL="$UP_UNIX/Uninst.tx/journal"
LOGS_UNIX="$WINEPREFIX/drive_c/deploylogs"
LOGS='C:\deploylogs'
RUN=""
cleanup() {
  [[ -n $RUN ]] && { kill "$RUN" 2>/dev/null; wait "$RUN" 2>/dev/null; }
  upgrade_clean; cp -r "$LOGS_UNIX" /tmp/x/ 2>/dev/null; rm -rf "$LOGS_UNIX"
}
trap cleanup EXIT
upgrade_clean
zelvo_netsh_standin
pending_clear
rm -rf "$LOGS_UNIX"; mkdir -p "$LOGS_UNIX"

rc_of() { tr -d '\r\n' < "$S/$1.rc" 2>/dev/null || echo none; }
run_bg() {  # run_bg NAME SETUP [legacy]: an unattended run into the upgrade folder, in the background
  local line="\"$(dos "$2")\" /S /LOG=$LOGS\\$1.log /D=$UP_DIR"
  [[ ${3:-} == legacy ]] && line="\"$(dos "$2")\" /InstallUnattended true /LOG=$LOGS\\$1.log \"/path:$UP_DIR\""
  rm -f "$S/$1.rc"
  timeout -k 5 600 "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/$1.rc")" --raw "$line" >/dev/null 2>&1 &
  RUN=$!
}
journal_lines() { [[ -f $JOURNAL ]] && (( $(tr -cd '\n' < "$JOURNAL" | wc -c) >= $1 )); }
state() {  # every file of the install with its hash, and the entry
  (cd "$UP_UNIX" && find . -type f -print0 | sort -z | xargs -0 md5sum)
  local v
  for v in DisplayVersion InstallLocation QuietUninstallString UninstallString; do reg_value "$UKEY" "$v"; done
}

run_bg n "$SETUP_N"; wait "$RUN"; RUN=""
check_eq "$(rc_of n)" 0 "install of N"
state > "$S/installed"
grep -qF "REG_SZ $UP_DIR" "$S/installed" || fail "N's entry does not name the folder"

# How it is stopped, and the switch style of the run.
for how in taskkill endsession taskkill-legacy; do
  run_bg "$how" "$SETUP_BULK" "${how#*-}"
  # Closed once it unpacks (its journal names files), while thousands are still to come.
  wait_for 300 journal_lines 40 || fail "$how: the upgrade never began to unpack"
  kill -0 "$RUN" 2>/dev/null || fail "$how: the upgrade ended before it could be stopped"
  case $how in
    taskkill*) wine taskkill /IM ZelvoBulkSetup.exe > "$S/$how.out" 2>&1 || fail "$how: taskkill: $(cat "$S/$how.out")" ;;
    endsession) "${WR[@]}" "$TB/endsession.exe" ZelvoBulkSetup.exe || fail "$how: no window of the installer found" ;;
  esac
  wait "$RUN"; RUN=""
  check_eq "$(rc_of "$how")" 1602 "$how: exit code"
  check_contains "$LOGS_UNIX/$how.log" "cancel requested" "$how: the log"
  check_contains "$LOGS_UNIX/$how.log" "rolled back" "$how: the log of the rollback"
  state > "$S/$how.after"
  cmp -s "$S/installed" "$S/$how.after" ||
    fail "$how: the installed version changed: $(diff "$S/installed" "$S/$how.after" | head -5)"
  [[ ! -e $JOURNAL && ! -e $UP_UNIX/data/bulk && ! -e $UP_UNIX/data/added.txt ]] ||
    fail "$how: the upgrade left a journal or files of N+1"
  [[ -z $(find "$UP_UNIX" -name '~zin*' 2>/dev/null) ]] || fail "$how: a moved file left"
  check_eq "$(reg_value "$RKEY_CU" InstallTransaction)" "" "$how: journal pointer left"
done

# Nobody stops it: the same upgrade completes.
run_bg done "$SETUP_BULK"; wait "$RUN"; RUN=""
check_eq "$(rc_of done)" 0 "the upgrade nobody stops"
check_eq "$(reg_value "$UKEY" DisplayVersion)" "REG_SZ 2.0.1.0" "the upgrade nobody stops: version"
[[ -f $UP_UNIX/data/bulk/part02999.txt ]] || fail "the upgrade nobody stops: its files are missing"
cleanup
trap - EXIT
finish
