#!/usr/bin/env bash
# The unattended option in a windowed run: the window's own boxes are answered
# with their default button (text in the log) and the run exits with 1 unless
# it reached AfterComplete.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_unattended)"
export ZIN_WX_OUT="$(dos "$S/ev")"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/Install_$(date +%Y-%m-%d).log"
since() { tail -n +"$(( $1 + 1 ))" "$LOG" 2>/dev/null; }

# The close question is answered OK: the window closes before installing.
start_installer "$S/rc1" /InstallUnattended true
mark="$(wc -l 2>/dev/null < "$LOG" || echo 0)"
click BtnClose
wait_gone 20
check_eq "$(tr -d '\r\n' < "$S/rc1")" 1 "closed before installing"
since "$mark" | grep -aqF '"提醒" answered 1: 您确定要退出安装程序？' || fail "close question not in the log"

# A refused folder: the message is answered, the page stays; then a good one
# installs, and the run that reached AfterComplete exits with 0.
ZIN_WX_PATH='D:\' start_installer "$S/rc2" /InstallUnattended true
mark="$(wc -l 2>/dev/null < "$LOG" || echo 0)"
click BtnInstall
wait_for 10 eval "since $mark | grep -aqF '\"错误\" answered 1: 安装路径非法，请重新修改！'" \
  || fail "install-path message not answered in the log"
visible VertInitView || fail "the first page left after a refused folder"
WT settext CDlgInstall EditInstallPath "$(dos "$S/inst")\\Zelvo"
click BtnInstall
wait_for 20 visible VertCompleteView || fail "completion page not shown"
click BtnStart
wait_gone 20
check_eq "$(tr -d '\r\n' < "$S/rc2")" 0 "a run that reached AfterComplete"
check_contains "$S/ev" "AfterComplete" "AfterComplete fired"
finish
