#!/usr/bin/env bash
# The demo product installed through its window: the running-product question
# (Cancel ends the installer and installs nothing), then a full windowed
# install: install click, progress, completion page, BtnStart starts Zelvo.exe.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch install_windowed)"
INSTALLER="$SETUP"
zelvo_clean
zelvo_netsh_standin
stat_start "$S/reports.jsonl"

# A running product: the question of the install script; Cancel ends it.
"${WR[@]}" "$TB/dummy.exe" --window ZelvoMainWindow --title 'Zelvo 看图' --sleep 60000 &
product=$!
UI wait ZelvoMainWindow --timeout 20 || fail "stand-in product window missing"
start_installer "$S/rc1"
click BtnInstall
box 'Zelvo 看图 - 安装' "$(dos "$S/q")" CANCEL
wait_gone 30
check_eq "$(tr -d '\r\n' < "$S/rc1")" 0 "exit code after Cancel"
check_eq "$(cat "$S/q")" "$(printf '检测到 Zelvo 看图 正在运行\r\n选择[确定]强制关闭，[取消]取消安装')" "question text"
[[ -d $PROGRAM_UNIX ]] || fail "the folder made by the path check should stay"
[[ ! -e $PROGRAM_UNIX/Zelvo.exe ]] || fail "payload written after Cancel"
! reg_key_exists "$UKEY" || fail "uninstall entry written after Cancel"
UI close ZelvoMainWindow 'Zelvo 看图' >/dev/null; wait "$product" 2>/dev/null

# A full windowed install.
start_installer "$S/rc2"
check_eq "$(field EditInstallPath 5)" "$PROGRAM_DIR" "install path shown"
click BtnInstall
wait_for 120 visible VertCompleteView || fail "completion page not shown"
[[ -f $PROGRAM_UNIX/Zelvo.exe ]] || fail "Zelvo.exe not installed"
check_eq "$(reg_value "$UKEY" InstallLocation)" "REG_SZ $PROGRAM_DIR" "uninstall entry written"
click BtnStart
wait_gone 30
check_eq "$(tr -d '\r\n' < "$S/rc2")" 0 "exit code of the windowed install"
UI wait ZelvoMainWindow --timeout 20 || fail "BtnStart did not start the installed Zelvo.exe"
UI close ZelvoMainWindow >/dev/null
stat_stop
check_eq "$(report_kinds "$S/reports.jsonl")" "1" "install reported once as kind 1"
zelvo_clean
finish
