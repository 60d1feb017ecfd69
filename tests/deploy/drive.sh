#!/usr/bin/env bash
# The demo product driven as a deployment tool drives it, from the winget
# manifest alone: its silent, location and log switches, its product code and
# its return codes. A fresh install into a folder with a space, an upgrade
# over the running product, a held file, a full disk (the check before
# writing, and a write that finds the disk full), a second install while one
# runs (both switch styles), and the uninstall by QuietUninstallString. Each
# gives the code the manifest names, and a failed run leaves the installed
# version registered.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
source "$ZIN_SOURCE/tests/install/upgrade_lib.sh"
S="$(scratch deploy_drive)"
PY=/usr/bin/python3; [[ -x $PY ]] || PY=python3
LOGS_UNIX="$WINEPREFIX/drive_c/deploylogs"
LOGS='C:\deploylogs'
cleanup() {
  [[ -n ${HOLDER:-} ]] && { kill "$HOLDER" 2>/dev/null; wait "$HOLDER" 2>/dev/null; }
  unmap_drive; upgrade_clean; rm -rf "$LOGS_UNIX"
}
trap cleanup EXIT
upgrade_clean
zelvo_netsh_standin
pending_clear
rm -rf "$LOGS_UNIX"; mkdir -p "$LOGS_UNIX"

# The manifests of N and N+1, as packaging writes them.
manifest() {  # manifest NAME CONFIG INSTALLER: sets the M_* fields of that manifest
  "$ZIN_BUILD/host/lua52" "$ZIN_SOURCE/tools/pkgconfig.lua" "$2" "$ZIN_SOURCE/scripts/config_values.txt" \
    > "$S/$1.values" || fail "$1: pkgconfig.lua failed"
  "$PY" "$ZIN_SOURCE/tools/mkmanifest.py" --installer "$3" --values "$S/$1.values" --out-dir "$S/$1" ||
    fail "$1: no manifest"
  eval "$("$PY" "$ZIN_SOURCE/tests/deploy/checkmanifest.py" fields "$S/$1/$(basename "${3%.exe}").winget.yaml")"
}
manifest next "$ZIN_BUILD/gen/tests/upgrade_next.lua" "$SETUP_NEXT"
NEXT_VERSION="$M_VERSION"
manifest n "$ZIN_BUILD/gen/scripts/global_var.lua" "$SETUP_N"
N_VERSION="$M_VERSION"
ENTRY="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$M_PRODUCT_CODE"
code_of() {  # the manifest's return code for a response
  local c
  for c in $M_CODES; do [[ ${c%%:*} == "$1" ]] && { echo "${c#*:}"; return; }; done
  fail "the manifest has no return code for $1"
}
# deploy RC_NAME INSTALLER FOLDER: the line a deployment tool builds from the
# manifest (silent, log, then the location, which must come last); sets RC.
deploy() {
  local log="$LOGS\\$1.log" line
  line="\"$(dos "$2")\" $M_SILENT ${M_LOG/<LOGPATH>/$log} ${M_LOCATION/<INSTALLPATH>/$3}"
  rm -f "$S/$1.rc"
  timeout -k 5 300 "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/$1.rc")" --raw "$line"
  RC="$(tr -d '\r\n' < "$S/$1.rc" 2>/dev/null || echo none)"
}
succeeded() { [[ $1 == 0 ]] || [[ " $M_SUCCESS " == *" $1 "* ]]; }

# 1. A fresh install into the folder the tool chose.
deploy fresh "$SETUP_N" "$UP_DIR"
check_eq "$RC" 0 "fresh install"
check_eq "$(reg_value "$ENTRY" InstallLocation)" "REG_SZ $UP_DIR" "fresh install: the entry of the manifest's product code"
check_eq "$(reg_value "$ENTRY" DisplayVersion)" "REG_SZ $N_VERSION" "fresh install: version"
check_eq "$(reg_value "$ENTRY" QuietUninstallString)" "REG_SZ \"$UP_DIR\\Uninstall.exe\" /S" "QuietUninstallString"
cmp -s "$UP_UNIX/Zelvo.exe" "$PAY_N/Zelvo.exe" || fail "fresh install: N's Zelvo.exe not in the folder"
check_contains "$LOGS_UNIX/fresh.log" "install folder from the command line" "fresh install: the log file"

# 2. N+1 over the running product.
"${WR[@]}" "$UP_DIR\\Zelvo.exe" &
MAIN_PID=$!
"${WR[@]}" "$TB/uidriver.exe" wait ZelvoMainWindow --timeout 30 || fail "N's Zelvo.exe did not start"
manifest next "$ZIN_BUILD/gen/tests/upgrade_next.lua" "$SETUP_NEXT"
deploy upgrade "$SETUP_NEXT" "$UP_DIR"
succeeded "$RC" || fail "upgrade over the running product: exit code $RC"
main_ended "upgrade"
check_eq "$(reg_value "$ENTRY" DisplayVersion)" "REG_SZ $NEXT_VERSION" "upgrade: version"
cmp -s "$UP_UNIX/Zelvo.exe" "$PAY_NEXT/Zelvo.exe" || fail "upgrade: Zelvo.exe is not N+1's"

# 3. A file of the product held by another program (no sharing at all): N
# over N+1 must replace Zelvo.exe and cannot.
manifest n "$ZIN_BUILD/gen/scripts/global_var.lua" "$SETUP_N"
"${WR[@]}" "$TB/dummy.exe" --hold "$UP_DIR\\Zelvo.exe" --share none --window ZinDeployHold >/dev/null 2>&1 &
HOLDER=$!
"${WR[@]}" "$TB/uidriver.exe" wait ZinDeployHold --timeout 30 >/dev/null 2>&1 || fail "holder did not start"
deploy held "$SETUP_N" "$UP_DIR"
check_eq "$RC" "$(code_of fileInUse)" "a held file of the product"
check_eq "$(reg_value "$ENTRY" DisplayVersion)" "REG_SZ $NEXT_VERSION" "held file: the installed version stays registered"
check_contains "$LOGS_UNIX/held.log" "error 32" "held file: the log names the error"
# The script's own lines (the ANSI code page) are in the file as UTF-8 too.
check_contains "$LOGS_UNIX/held.log" "创建文件出错" "held file: the script's log line"
for f in "$LOGS_UNIX"/*.log; do iconv -f UTF-8 -t UTF-8 "$f" >/dev/null 2>&1 || fail "$f is not UTF-8"; done
"${WR[@]}" "$TB/uidriver.exe" close ZinDeployHold >/dev/null 2>&1; wait "$HOLDER" 2>/dev/null; HOLDER=""

# 4. Another install of the product running (it holds the product's mutex).
MUTEX='Global\{A043B702-166A-4FB8-9733-E2BC4713F36F}163'
"${WR[@]}" "$TB/dummy.exe" --mutex "$MUTEX" --window ZinDeployMutex >/dev/null 2>&1 &
HOLDER=$!
"${WR[@]}" "$TB/uidriver.exe" wait ZinDeployMutex --timeout 30 >/dev/null 2>&1 || fail "mutex holder did not start"
deploy second "$SETUP_N" "$UP_DIR"
check_eq "$RC" "$(code_of installInProgress)" "a second install (/S)"
rm -f "$S/second2.rc"
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/second2.rc")" "$(dos "$SETUP_N")" /InstallUnattended true "/path:$UP_DIR"
check_eq "$(tr -d '\r\n' < "$S/second2.rc")" "$(code_of installInProgress)" "a second install (/InstallUnattended true)"
check_eq "$(reg_value "$ENTRY" DisplayVersion)" "REG_SZ $NEXT_VERSION" "second install: the installed version stays registered"
"${WR[@]}" "$TB/uidriver.exe" close ZinDeployMutex >/dev/null 2>&1; wait "$HOLDER" 2>/dev/null; HOLDER=""

# A folder that cannot be an install folder is refused, not swapped for another.
deploy badfolder "$SETUP_N" 'C:\Windows'
check_eq "$RC" 1603 "an install folder that is refused"
check_eq "$(reg_value "$ENTRY" InstallLocation)" "REG_SZ $UP_DIR" "refused folder: the installed product stays registered"

# 5. A full disk: the check before anything is written, then a write that
# finds the disk full (an installer that asks for less than it needs).
if map_drive "$S/small" 5m; then
  deploy full "$SETUP_N" "$DRIVE:\\Zelvo"
  check_eq "$RC" "$(code_of diskFull)" "not enough room (the check)"
  [[ -z "$(ls -A "$S/small" 2>/dev/null)" ]] || fail "the check wrote on the small drive: $(ls -A "$S/small")"
  deploy full2 "$TB/install/SmallNeedSetup.exe" "$DRIVE:\\Zelvo"
  check_eq "$RC" "$(code_of diskFull)" "the disk filled while writing"
  check_eq "$(reg_value "$ENTRY" InstallLocation)" "REG_SZ $UP_DIR" "full disk: the installed product stays registered"
  unmap_drive
fi

# 6. The uninstall by the entry's QuietUninstallString (and the log switch).
quiet="$(reg_value "$ENTRY" QuietUninstallString)"; quiet="${quiet#REG_SZ }"
# A file the uninstall must delete held by another program: a silent
# uninstall shows no box (its default answer ends the run) and ends with 32.
"${WR[@]}" "$TB/dummy.exe" --hold "C:\\users\\$(whoami)\\Desktop\\Zelvo 看图.lnk" --share none \
  --window ZinDeployHold >/dev/null 2>&1 &
HOLDER=$!
"${WR[@]}" "$TB/uidriver.exe" wait ZinDeployHold --timeout 30 >/dev/null 2>&1 || fail "shortcut holder did not start"
rm -f "$S/heldlnk.rc"
timeout -k 5 120 "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/heldlnk.rc")" --raw "$quiet"
check_eq "$(tr -d '\r\n' < "$S/heldlnk.rc" 2>/dev/null)" "$(code_of fileInUse)" "silent uninstall with a held shortcut"
"${WR[@]}" "$TB/uidriver.exe" close ZinDeployHold >/dev/null 2>&1; wait "$HOLDER" 2>/dev/null; HOLDER=""

# A log file that cannot be opened: nothing is removed, the table's 1603.
rm -f "$S/badlog.rc"
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/badlog.rc")" --raw "$quiet /LOG=$LOGS\\missing\\uninstall.log"
check_eq "$(tr -d '\r\n' < "$S/badlog.rc")" 1603 "uninstall with a log file that cannot be opened"
reg_key_exists "$ENTRY" || fail "the uninstall entry went with a log file that cannot be opened"
[[ -f $UP_UNIX/Zelvo.exe ]] || fail "files went with a log file that cannot be opened"
rm -f "$S/uninstall.rc"
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/uninstall.rc")" --raw "$quiet /LOG=$LOGS\\uninstall.log"
check_eq "$(tr -d '\r\n' < "$S/uninstall.rc")" 0 "uninstall by QuietUninstallString"
reg_key_exists "$ENTRY" && fail "the uninstall entry stays"
[[ -s $LOGS_UNIX/uninstall.log ]] || fail "no uninstall log lines in the /LOG= file"
check_left_scheduled "uninstall" "$UP_UNIX" "$UP_DIR" "$S/pending"
cleanup
trap - EXIT
finish
