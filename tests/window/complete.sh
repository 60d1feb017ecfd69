#!/usr/bin/env bash
# Completion without the completion page (id 7: no background rotation) starts
# the program at once with its parameters; the close button on the completion
# page closes without a question and without AfterComplete.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_complete)"
export ZIN_WX_OUT="$(dos "$S/ev")"
export ZIN_WX_PATH="$(dos "$S/inst")\\Zelvo"
export ZIN_DUMMY_MARK="$(dos "$S/mark")"

# --- no completion page, no shell, id 7 ---------------------------------------------
start_listener "$S/listen"
ZIN_WX_COMPLETE=0 ZIN_WX_EXPLORER=0 ZIN_WX_APPID=7 ZIN_WX_LISTEN="$(dos "$S/listen")" \
  start_installer "$S/rc" "/InstallListenWnd" "$LISTENER_HWND"
WT watch CDlgInstall VertInstallView "$(dos "$S/bk")" 30 &
w=$!
wait_for 20 test -s "$S/bk" || fail "watcher did not start"
click BtnInstall
wait_gone 30
wait "$w" 2>/dev/null
stop_listener
check_eq "$(tr -d '\r\n' < "$S/rc")" "0" "exit code"
check_contains "$S/ev" "AfterComplete" "AfterComplete fired"
check_contains "$S/ev" "listener=3014 0 0;" "3014 sent before AfterComplete"
check_eq "$(grep -c . "$S/listen")" "1" "3014 once"
check_eq "$(cut -f2 "$S/bk" | sort -u | tr '\n' ' ')" "Image/InstallBk0.png " "no rotation without id 163"
wait_for 15 test -s "$S/mark" || fail "main program not started at completion"
check_contains "$S/mark" "/from installer" "start parameters passed"

# --- completion page, then the close button -------------------------------------------
rm -f "$S/ev"
start_installer "$S/rc2"
click BtnInstall
wait_for 20 visible VertCompleteView || fail "completion page not shown"
click BtnClose
UI box "提醒" --from "${INST_FROM:-}" --timeout 2 --press CANCEL >/dev/null 2>&1 && fail "close button asked on the completion page"
wait_gone 20
check_eq "$(tr -d '\r\n' < "$S/rc2")" "0" "exit code after close"
check_not_contains "$S/ev" "AfterComplete" "no AfterComplete on close"

# --- first page: the close button asks; Cancel keeps the window, OK closes ----------------
rm -f "$S/ev"
start_installer "$S/rc3"
click BtnClose
box "提醒" "$S/q1" CANCEL
check_eq "$(cat "$S/q1")" "您确定要退出安装程序？" "question text"
UI wait CDlgInstall --timeout 1 || fail "Cancel closed the window"
click BtnClose
box "提醒" "$S/q2" OK
wait_gone 20
check_eq "$(grep -c . "$S/ev")" "1" "only BeforeInit ran"
finish
