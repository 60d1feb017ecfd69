#!/usr/bin/env bash
# Windowed start-up failures: no skin package (no window, exit 0) and a skin
# package without the layout (the toolkit's box, exit 1).
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_startup)"
export ZIN_WX_OUT="$(dos "$S/ev")"
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc1")" "$(dos "$TB/window/fx_win_noskin.exe")"
check_eq "$(tr -d '\r\n' < "$S/rc1")" "0" "no skin: exit code"
check_eq "$(tr -d '\r' < "$S/ev" | tr '\n' ' ')" "BeforeInit " "no skin: only BeforeInit"

"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc2")" "$(dos "$TB/window/fx_win_badskin.exe")" &
p=$!
INST_FROM="$(dos "$S/rc2")"
box "Duilib" "$S/box" OK
wait "$p"
check_eq "$(cat "$S/box" 2>/dev/null)" "加载资源文件失败：Layout/Layout.xml" "layout box text"
check_eq "$(tr -d '\r\n' < "$S/rc2")" "1" "layout failure: exit code"

# The window's start-up records: the edit's text, then the replaced path
# between two lines of 29 hyphens.
export ZIN_WX_PATH='C:\ZinWindow\Zelvo'
"${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$S/dbg")" "$(dos "$TB/window/fx_win.exe")" &
p=$!
UI wait CDlgInstall --timeout 30 || fail "window did not appear under the debugger"
sleep 0.5
"${WR[@]}" "$TB/wintool.exe" syscmd CDlgInstall 61536
UI gone CDlgInstall --timeout 20 || fail "window did not close"
wait "$p"
h="-----------------------------"
want="xm \$global_install_path\$|xm $h|xm C:\\ZinWindow\\Zelvo|xm $h"
got="$(tr -d '\r' < "$S/dbg" | grep -E '^xm (\$global|-{29}$|C:\\ZinWindow)' | tr '\n' '|' | sed 's/|$//')"
check_eq "$got" "$want" "start-up records"
finish
