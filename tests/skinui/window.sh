#!/usr/bin/env bash
# A real skinned window under Xvfb: size, centring, shadow, option toggling,
# hover, typing and control timers, read through the accessibility tree.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
d="$(scratch skinui-window)"
log="$d/notify.log"
"${WR[@]}" "$TB/skindemo.exe" 'D:\skin\skin.zip' "$(dos "$log")" &
pid=$!
# The first window of the prefix copy also starts its desktop process: slow on
# a loaded machine (over 20 s once on two cores).
wait_for 90 test -s "$log.hwnd"
[[ -s $log.hwnd ]] || { fail "window did not appear"; finish; }
read -r hwnd x y w h < "$log.hwnd"
check_eq "$w $h" "600 460" "window size at 96 DPI"
sw=$(xdpyinfo 2>/dev/null | awk '/dimensions/{split($2,a,"x"); print a[1]; exit}'); sw=${sw:-1024}
check_eq "$x" "$(((sw - 600) / 2))" "centred horizontally"
shadow() { read -r sx sy sww shh svis < <("${WR[@]}" "$TB/accdump.exe" --shadow | tr -d '\r'); [[ $svis == 1 ]]; }
wait_for 10 shadow
check_eq "$svis" "1" "shadow window visible"
(( sww > w && shh > h && sx < x && sy < y )) || fail "shadow does not surround the window ($sx $sy $sww $shh)"

dump() { "${WR[@]}" "$TB/accdump.exe" SkinDemo | tr -d '\r'; }
field() { dump | awk -F'\t' -v n="$1" -v f="$2" '$1 == n { print $f; exit }'; }
center() { field "$1" 6 | awk -F, '{ printf "%d %d", $1 + $3 / 2, $2 + $4 / 2 }'; }
has_state() { (( (0x$(field "$1" 4) & $2) != 0 )); }

[[ -n "$(field CheckLicence 1)" ]] || fail "accessibility tree has no CheckLicence"
has_state CheckLicence 0x10 || fail "CheckLicence starts checked"
# A click on the option toggles it, notifies and disables the install button.
read -r cx cy < <(center CheckLicence)
xdotool mousemove "$cx" "$cy" click 1
wait_for 10 grep -q "selectchanged CheckLicence 0" "$log"
check_contains "$log" "selectchanged CheckLicence 0" "selectchanged notification"
has_state CheckLicence 0x10 && fail "CheckLicence still checked after the click"
has_state BtnInstall 0x1 || fail "BtnInstall not disabled"
xdotool click 1
wait_for 10 grep -q "selectchanged CheckLicence 1" "$log"
check_contains "$log" "selectchanged CheckLicence 1" "second toggle"
has_state BtnInstall 0x1 && fail "BtnInstall still disabled"

# Hover: the button shows its hot cell (state and pixels).
read -r bx by < <(center BtnInstall)
xdotool mousemove 5 $((y + h - 5))
wait_for 10 eval '! has_state BtnInstall 0x80'
px() { /usr/bin/import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null | tail -1 | awk '{print $3}'; }
before=$(px $((bx - 70)) $((by - 12)))
xdotool mousemove "$bx" "$by"
wait_for 10 has_state BtnInstall 0x80
wait_for 5 eval '[[ "$(px $((bx - 70)) $((by - 12)))" != "$before" ]]'   # painted
has_state BtnInstall 0x80 || fail "BtnInstall not hot under the mouse"
after=$(px $((bx - 70)) $((by - 12)))
[[ -n $before && $before != "$after" ]] || fail "hover did not change the button's cell ($before -> $after)"
/usr/bin/import -window root "$d/hover.png" 2>/dev/null

# Typing into the path edit.
read -r ex ey < <(center EditInstallPath)
xdotool mousemove "$ex" "$ey" click 1
wait_for 10 has_state EditInstallPath 0x4
xdotool key ctrl+a
xdotool type --delay 30 'D:\Apps\Zelvo'
xdotool key BackSpace
wait_for 10 eval '[[ "$(field EditInstallPath 5)" == "D:\Apps\Zelv" ]]'
check_eq "$(field EditInstallPath 5)" 'D:\Apps\Zelv' "edit text after typing"
has_state EditInstallPath 0x4 || fail "the edit has not the focus"
# Copy hands the selection to the clipboard; a paste at the end reads it back.
xdotool key ctrl+a ctrl+c End ctrl+v
wait_for 10 eval '[[ "$(field EditInstallPath 5)" == "D:\Apps\ZelvD:\Apps\Zelv" ]]'
check_eq "$(field EditInstallPath 5)" 'D:\Apps\ZelvD:\Apps\Zelv' "edit text after copy and paste"

wait_for 10 grep -q "timer stopped" "$log"
check_eq "$(grep -c '^timer ProgressInstall 1990$' "$log")" "3" "control timer ticks"
check_contains "$log" "timer stopped" "KillTimer"

# The close button ends the window.
read -r qx qy < <(center BtnClose)
xdotool mousemove "$qx" "$qy" click 1
wait_for 10 eval '! kill -0 $pid 2>/dev/null'
kill -0 $pid 2>/dev/null && { fail "window did not close"; kill $pid; }
check_contains "$log" "click BtnClose" "close click"
finish
