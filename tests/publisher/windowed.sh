#!/usr/bin/env bash
# The second product installed through its window: the window shows the
# product's name and default folder, installs, shows the completion page, and
# its start button starts the product's main program; then the uninstaller
# removes everything.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
source "$ZIN_SOURCE/tests/publisher/lib.sh"
S="$(scratch publisher_windowed)"
q_clean
# A Chinese file name, as publishers here name their installers.
q_package "$S" 3.1.0.7 晴天笔记安装.exe || { fail "packaging failed"; finish; }
INSTALLER="$S/out/晴天笔记安装.exe"

start_installer "$S/rc"
UI wait CDlgInstall '晴天笔记安装' --timeout 5 || fail "window title is not the product's"
check_eq "$(field EditInstallPath 5)" "$Q_DIR" "install path shown"
click BtnInstall
wait_for 120 visible VertCompleteView || fail "completion page not shown"
check_eq "$(field CompleteViewlabel 2)" "晴天笔记" "completion page names the product"
[[ -f $Q_UNIX/Qingtian.exe && -f $Q_UNIX/数据/图库/2026/示例\ 图片.png ]] || fail "payload not installed"
check_eq "$(reg_value "$Q_UKEY" InstallLocation)" "REG_SZ $Q_DIR" "uninstall entry written"
click BtnStart
wait_gone 30
check_eq "$(tr -d '\r\n' < "$S/rc")" 0 "exit code of the windowed install"
UI wait QingtianMainWindow --timeout 20 || fail "the start button did not start Qingtian.exe"
UI close QingtianMainWindow >/dev/null
UI gone QingtianMainWindow --timeout 20 || fail "Qingtian.exe did not close"

q_uninstall "$S"
q_clean
finish
