#!/usr/bin/env bash
# The install run with a slow OnInstall (id 163): progress label values, the
# background rotation, the caption row, Alt+F4 refused while the worker runs,
# the progress global skipped while the event holds the lock, completion with
# 3014 once, then BtnStart through the desktop shell and AfterComplete.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_run)"
export ZIN_WX_OUT="$(dos "$S/ev")"
export ZIN_WX_PATH="$(dos "$S/inst")\\Zelvo"
export ZIN_WX_HOLD="$(dos "$S/hold")"
export ZIN_DUMMY_MARK="$(dos "$S/mark")" ZIN_DUMMY_PARENT="$(dos "$S/parent")"
start_listener "$S/listen"
start_installer "$S/rc" "/InstallListenWnd" "$LISTENER_HWND"
WT watch CDlgInstall LabelInstallValue "$(dos "$S/labels")" 60 &
w1=$!
WT watch CDlgInstall VertInstallView "$(dos "$S/bk")" 60 &
w2=$!
wait_for 20 eval '[[ -s $S/labels && -s $S/bk ]]' || fail "watchers did not start"
click BtnInstall
wait_for 10 visible VertInstallView || fail "progress page not shown"
visible HorizCaptionBtn && fail "caption row visible while installing"
# Closing is refused while the worker runs: Alt+F4, the system menu, a WM_CLOSE from outside.
WT key CDlgInstall 115 --sys
WT syscmd CDlgInstall 61536
UI close CDlgInstall
wait_for 40 grep -q '98％' "$S/labels" || fail "label never reached 98"
# The close requests went in before the ticks up to 98, so they have been
# handled; three reads of the tree (a Wine start each) see the bar held.
for _ in 1 2 3; do check_eq "$(field ProgressInstall 5)" "98" "bar at 98 while the worker runs"; done
UI wait CDlgInstall --timeout 1 || fail "a close request ended the window during the run"
check_eq "$(tail -1 "$S/labels" | cut -f1)" "安装中...  (98％)" "label held at 98"
check_eq "$(field ProgressInstall 5)" "98" "bar held at 98"
[[ -s $S/listen ]] && fail "3014 before the worker finished"
touch "$S/hold"
wait_for 10 visible VertCompleteView || fail "completion page not shown"
check_eq "$(grep -c . "$S/listen")" "1" "one message to the listener when the page shows"
check_eq "$(cat "$S/listen" | tr -d '\r')" "3014 0 0" "listener message"
visible HorizCaptionBtn || fail "caption row hidden on the completion page"
wait_for 10 eval '[[ "$(tail -1 "$S/labels" | cut -f1)" == *"(100％)" && $(wc -l < "$S/bk") -ge 4 ]]' \
  || fail "watchers did not see the completion values"
kill "$w1" "$w2" 2>/dev/null; wait "$w1" "$w2" 2>/dev/null

# Label values: the layout's text, then 2, 4, ..., 98, then 100. A value the
# watcher missed on a loaded machine is tolerated (at most 3 of 49).
labels="$(cut -f1 "$S/labels")"
check_eq "$(head -1 <<<"$labels")" "正在准备安装..." "label before the first tick"
vals="$(tail -n +2 <<<"$labels" | sed -E 's/^安装中\.\.\.  \(([0-9]+)％\)$/\1/')"
check_eq "$(tail -1 <<<"$vals")" "100" "last label value"
ticks="$(head -n -1 <<<"$vals")"
prev=0 bad=0 count=0
for v in $ticks; do
  count=$((count + 1))
  [[ $v =~ ^[0-9]+$ ]] && (( v % 2 == 0 && v > prev && v <= 98 )) || bad=$((bad + 1))
  prev=$v
done
(( bad == 0 )) || fail "label values not rising in steps of 2 up to 98: $(tr '\n' ' ' <<<"$vals")"
(( count >= 46 )) || fail "only $count tick values seen: $(tr '\n' ' ' <<<"$vals")"
check_eq "$(tail -1 <<<"$ticks")" "98" "held at 98 before the worker finished"
bk="$(cut -f2 "$S/bk" | head -4 | tr '\n' ' ' | sed 's/ $//')"
check_eq "$bk" "Image/InstallBk0.png Image/InstallBk1.png Image/InstallBk2.png Image/InstallBk0.png" "background rotation for 163"

click BtnStart
wait_gone 20
stop_listener
check_eq "$(grep -c . "$S/listen")" "1" "3014 exactly once"
check_eq "$(tr -d '\r\n' < "$S/rc")" "0" "exit code"
check_eq "$(grep -E '^(BeforeInit|BeforeInstall|OnInstall|BeforeComplete|AfterComplete)$' "$S/ev" | tr '\n' ' ')" \
  "BeforeInit BeforeInstall OnInstall BeforeComplete AfterComplete " "event order"
check_contains "$S/ev" "pos0=nil" "no progress global before the worker"
check_contains "$S/ev" "pos1=nil" "progress global not written while OnInstall holds the lock"
check_contains "$S/ev" "pos2=100" "progress global after completion"
check_contains "$S/ev" "elapse=0" "elapse of a tiny payload"
wait_for 15 test -s "$S/mark" || fail "main program not started by BtnStart"
check_contains "$S/mark" 'Zelvo.exe' "the installed main program ran"
# Not by the installer: by explorer.exe (or a process of it that has ended;
# its command line carries no parameters on).
parents="$(tr -d '\r' < "$S/parent" 2>/dev/null | sort -u | tr '\n' ' ')"
[[ -n $parents && $parents != *fx_win* ]] || fail "main program started by '$parents', not through the desktop shell"
finish
