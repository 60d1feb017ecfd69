#!/usr/bin/env bash
# An install run without administrator rights (this prefix's token with the
# Administrators group deny-only) over an installed version: unattended, by
# either switch style, it ends with code 5 and one log line; windowed, with a
# box and the windowed run's code. Neither writes anything: the installed
# version's files and entry stay as they were; its uninstaller, run so, ends
# with code 5 and removes nothing. The same installer with the rights
# installs (the refusal is the rights', not the run's).
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
source "$ZIN_SOURCE/tests/install/upgrade_lib.sh"
S="$(scratch deploy_rights)"
LOGS_UNIX="$WINEPREFIX/drive_c/deploylogs"
LOGS='C:\deploylogs'
cleanup() { upgrade_clean; rm -rf "$LOGS_UNIX"; }
trap cleanup EXIT
upgrade_clean
zelvo_netsh_standin
pending_clear
rm -rf "$LOGS_UNIX"; mkdir -p "$LOGS_UNIX"

"${WR[@]}" "$SETUP_N" "/path:$UP_DIR" /InstallSlience true
check_eq "$?" 0 "install of N"
N_VERSION="$(reg_value "$UKEY" DisplayVersion)"
[[ -n $N_VERSION ]] || fail "N left no uninstall entry"
state() {  # every file of the install with its hash, and the entry's version
  (cd "$UP_UNIX" && find . -type f -print0 | sort -z | xargs -0 md5sum)
  reg_value "$UKEY" DisplayVersion
  reg_value "$UKEY" InstallLocation
}
state > "$S/before"
limited() {  # limited NAME COMMAND-LINE: runs it without administrator rights; sets RC
  rm -f "$S/$1.rc"
  timeout -k 5 300 "${WR[@]}" "$TB/runlimited.exe" "$(dos "$S/$1.rc")" "$2"
  local tool=$?
  (( tool == 0 )) || fail "$1: runlimited.exe ended with $tool"
  RC="$(tr -d '\r\n' < "$S/$1.rc" 2>/dev/null || echo none)"
}
unchanged() {
  state > "$S/after"
  cmp -s "$S/before" "$S/after" || fail "$1: the installed version changed: $(diff "$S/before" "$S/after" | head -5)"
}

# Unattended, both switch styles: code 5 at once, one line in the /LOG= file.
limited quiet "\"$(dos "$SETUP_NEXT")\" /S /LOG=$LOGS\\quiet.log /D=$UP_DIR"
check_eq "$RC" 5 "/S without administrator rights"
check_contains "$LOGS_UNIX/quiet.log" "no administrator rights" "/S: the log line"
check_eq "$(grep -c "administrator" "$LOGS_UNIX/quiet.log")" 1 "/S: one log line about the rights"
check_not_contains "$LOGS_UNIX/quiet.log" "install transaction" "/S: no transaction began"
unchanged "/S"
limited legacy "\"$(dos "$SETUP_NEXT")\" /InstallUnattended true \"/path:$UP_DIR\""
check_eq "$RC" 5 "/InstallUnattended true without administrator rights"
unchanged "/InstallUnattended true"

# Windowed: the box says why; the windowed run's exit code.
limited windowed "\"$(dos "$SETUP_NEXT")\" /Lang:en-US" &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box "Error" --text "administrator" --timeout 120 --press OK \
  --out "$(dos "$S/box.txt")" || fail "windowed: no box about the rights"
wait "$pid"
check_eq "$(tr -d '\r\n' < "$S/windowed.rc" 2>/dev/null)" 0 "windowed without administrator rights"
check_contains "$S/box.txt" "administrator rights" "windowed: the box text"
unchanged "windowed"

# The uninstaller without the rights removes nothing (it would fail part-way):
# code 5, silent with one log line, windowed with a box that says why.
limited uninst_quiet "\"$UP_DIR\\Uninstall.exe\" /S /LOG=$LOGS\\uninst.log"
check_eq "$RC" 5 "uninstall /S without administrator rights"
check_eq "$(grep -c "no administrator rights" "$LOGS_UNIX/uninst.log" 2>/dev/null)" 1 "uninstall /S: one log line about the rights"
unchanged "uninstall /S"
limited uninst_windowed "\"$UP_DIR\\Uninstall.exe\"" &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box "卸载" --text "管理员权限" --timeout 120 --press OK \
  --out "$(dos "$S/ubox.txt")" || fail "windowed uninstall: no box about the rights"
wait "$pid"
check_eq "$(tr -d '\r\n' < "$S/uninst_windowed.rc" 2>/dev/null)" 5 "windowed uninstall without administrator rights"
unchanged "windowed uninstall"

# With the rights the same line upgrades.
rm -f "$S/admin.rc"
timeout -k 5 300 "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/admin.rc")" --raw \
  "\"$(dos "$SETUP_NEXT")\" /S /LOG=$LOGS\\admin.log /D=$UP_DIR"
check_eq "$(tr -d '\r\n' < "$S/admin.rc" 2>/dev/null)" 0 "/S with administrator rights"
cmp -s "$UP_UNIX/Zelvo.exe" "$PAY_NEXT/Zelvo.exe" || fail "with the rights: Zelvo.exe is not N+1's"
check_not_contains "$LOGS_UNIX/admin.log" "no administrator rights" "with the rights: no refusal"
cleanup
trap - EXIT
finish
