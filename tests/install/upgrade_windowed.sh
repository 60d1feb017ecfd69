#!/usr/bin/env bash
# An upgrade through the window: version N installed in a folder of its own
# with its main program running; N+1's window shows N's folder, asks about the
# running product (OK goes on), replaces it, and its start button starts N+1's
# main program. Then the uninstall leaves nothing.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
source "$ZIN_SOURCE/tests/install/upgrade_lib.sh"
S="$(scratch install_upgrade_windowed)"
INSTALLER="$SETUP_NEXT"
zelvo_netsh_standin
trap 'upgrade_clean' EXIT
stat_start "$S/reports.jsonl"
install_n_running "windowed"

start_installer "$S/rc"
check_eq "$(field EditInstallPath 5)" "$UP_DIR" "N's folder shown"
click BtnInstall
box 'Zelvo 看图 - 安装' "$(dos "$S/q")" OK
check_eq "$(cat "$S/q")" "$(printf '检测到 Zelvo 看图 正在运行\r\n选择[确定]强制关闭，[取消]取消安装')" "question text"
wait_for 120 visible VertCompleteView || fail "completion page not shown"
main_ended "windowed"
check_next_installed "windowed"
click BtnStart
wait_gone 30
check_eq "$(tr -d '\r\n' < "$S/rc")" 0 "exit code of the windowed upgrade"
UI wait ZelvoMainWindow --timeout 30 || fail "BtnStart did not start N+1's Zelvo.exe"
UI close ZelvoMainWindow >/dev/null
UI gone ZelvoMainWindow --timeout 30 >/dev/null
stat_stop
check_eq "$(report_kinds "$S/reports.jsonl")" "1 3" "reports of N and N+1"

check_uninstall_leaves_nothing
finish
