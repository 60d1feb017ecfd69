#!/usr/bin/env bash
# The folder chooser opens the shell's folder dialog; cancelling it leaves the
# path as it was.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_chooser)"
export ZIN_WX_OUT="$(dos "$S/ev")"
export ZIN_WX_PATH="$(dos "$S/inst")\\Zelvo"
mkdir -p "$S/inst"
start_installer "$S/rc"
click BtnSelectPath
UI wait "#32770" --timeout 20 || fail "folder dialog did not open"
sleep 1
/usr/bin/import -window root "$ZIN_BUILD/window-chooser.png" 2>/dev/null
UI close "#32770"
UI gone "#32770" --timeout 10 || fail "folder dialog did not close"
check_eq "$(field EditInstallPath 5)" "$ZIN_WX_PATH" "path unchanged after cancel"
WT syscmd CDlgInstall 61536
wait_gone 20
finish
