#!/usr/bin/env bash
# While BeforeInstall's message box is up, the window takes no second install
# click, licence-link click, close click or close request (a second handler
# would lock the engine again on the same thread and hang); after the answer
# the install goes on once. Also: a folder that does not expand within 260
# units starts nothing from the drive root, and a worker thread that cannot be
# created leaves the window closable.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_reentry)"
export INSTALLER="$TB/window/fx_win_reentry.exe"
export ZIN_WX_OUT="$(dos "$S/ev")"
export ZIN_WX_PATH="$(dos "$S/inst")\\Zelvo"
count() { grep -cx "$1" "$S/ev"; }

# --- the box of BeforeInstall ---------------------------------------------------
start_installer "$S/rc1"
click BtnInstall
UI wait '#32770' ZinReentry --timeout 20 || fail "BeforeInstall's box did not show"
click BtnInstall
click BtnLicenceLink
click BtnClose
UI close CDlgInstall
WT key CDlgInstall 115 --sys
sleep 1
UI wait '#32770' "提醒" --timeout 1 && fail "the close question showed while the event ran"
timeout 30 "${WR[@]}" "$TB/uidriver.exe" box ZinReentry --timeout 10 --press OK >/dev/null \
  || fail "the box could not be answered: the window's thread hangs"
wait_for 20 visible VertCompleteView || fail "the install did not go on after the answer"
check_eq "$(count BeforeInstall)" 1 "BeforeInstall fired once"
check_eq "$(count OnInstall)" 1 "OnInstall fired once"
check_contains "$S/ev" "answer=1" "the box's answer reached the script"
click BtnStart
wait_gone 20
check_eq "$(tr -d '\r\n' < "$S/rc1")" 0 "exit code"

# --- a start folder that does not expand within 260 units ---------------------------
# Before the check the program started was "\Zelvo.exe" of the current drive.
rm -f "$S/ev" "$S/mark"
cp "$TB/dummy.exe" "$ZIN_BUILD/Zelvo.exe"
trap 'rm -f "$ZIN_BUILD/Zelvo.exe"' EXIT
ZIN_RX_STARTPATH="D:\\$(printf 'x%.0s' $(seq 300))" ZIN_WX_COMPLETE=0 ZIN_DUMMY_MARK="$(dos "$S/mark")" \
  start_installer "$S/rc2"
click BtnInstall
UI box ZinReentry --timeout 20 --press OK >/dev/null || fail "no box in the second run"
wait_gone 30
check_contains "$S/ev" "AfterComplete" "AfterComplete fired"
sleep 1
[[ -e $S/mark ]] && fail "a program was started from the drive root: $(cat "$S/mark")"
check_eq "$(tr -d '\r\n' < "$S/rc2")" 0 "exit code of the second run"
rm -f "$ZIN_BUILD/Zelvo.exe"

# --- no worker thread ---------------------------------------------------------------
rm -f "$S/ev"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/Install_$(date +%Y-%m-%d).log"
mark="$(wc -l 2>/dev/null < "$LOG" || echo 0)"
ZIN_RX_NOTHREAD=1 start_installer "$S/rc3"
click BtnInstall
UI box ZinReentry --timeout 20 --press OK >/dev/null || fail "no box in the third run"
wait_for 10 grep -q '^reserved=true' "$S/ev" || fail "the address space was not reserved"
# (The accessibility dump needs memory the fixture took: the window is read
# by its log line and by closing it.)
wait_for 10 eval "tail -n +$((mark + 1)) '$LOG' | grep -aq 'install worker not started'" \
  || fail "no log line for the worker that did not start"
grep -q OnInstall "$S/ev" && fail "the worker started after all: the fixture cannot show the fault"
UI close CDlgInstall
wait_gone 20
check_eq "$(tr -d '\r\n' < "$S/rc3")" 0 "exit code of the third run"
finish
