#!/usr/bin/env bash
# Screenshots of the three pages at 100 % and 150 % under Xvfb, in the prefix
# copy this test gets for itself (Wine's DPI is the LogPixels value of the
# desktop settings, which it changes). Written to the build folder as
# window-<page>-<scale>.png.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
[[ $WINEPREFIX == "$ZIN_BUILD/wine/tmp/"* ]] || { fail "needs a prefix of its own (PREFIX x11)"; finish; }
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_shots)"
export ZIN_WX_OUT="$(dos "$S/ev")"
shot() { /usr/bin/import -window root "$ZIN_BUILD/window-$1.png" 2>/dev/null || fail "screenshot $1"; }
for dpi in 96 144; do
  scale=$((dpi * 100 / 96))
  wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
  # A server with its system processes up before the installer's start is
  # waited for, as the prefix had when the test began.
  wineserver -p30 2>/dev/null; wine cmd /c exit >/dev/null 2>&1
  # The first window after the restart starts the desktop process, at a DPI the
  # prefix has not drawn at before: slow on a loaded machine. Windows of the
  # test's own (a second's life each) take that wait, so the installer's start
  # is timed alone.
  # A program gives up on the desktop process after 10 s; a later one finds it
  # started. Four tries at most.
  t0=$SECONDS
  for try in 1 2 3 4; do
    ZIN_WINEDEBUG=-all,err+all "${WR[@]}" "$TB/listener.exe" "$(dos "$S/warm$dpi")" 1 >/dev/null 2>>"$S/warm$dpi.wine"
    [[ -s $S/warm$dpi.hwnd ]] && break
  done
  echo "warm-up window at $scale %: $((SECONDS - t0)) s, try $try"
  if [[ ! -s $S/warm$dpi.hwnd ]]; then
    fail "the warm-up window did not start at $scale %"
    { echo "Wine's errors of the warm-up windows (last 40 lines):"; tail -40 "$S/warm$dpi.wine"; } >&2
  fi
  export ZIN_WX_PATH="$(dos "$S/inst$dpi")\\Zelvo"
  export ZIN_WX_HOLD="$(dos "$S/hold$dpi")"
  start_installer "$S/rc$dpi"
  size="$(field VertInitView 6 | cut -d, -f3,4)"
  check_eq "$size" "$((600 * scale / 100)),$((460 * scale / 100))" "page size at $scale %"
  sleep 1.5
  shot "first-$scale"
  # The disabled cell of BtnInstall is painted when the licence box is unticked.
  read -r ox oy < <(WT origin CDlgInstall)
  IFS=, read -r bx by bw bh < <(field BtnInstall 6)
  px() { /usr/bin/import -window root -crop "1x1+$((ox + bx + bw / 4))+$((oy + by + bh / 2))" txt:- 2>/dev/null | tail -1 | awk '{print $3}'; }
  before="$(px)"
  click CheckLicence
  wait_for 5 has_state BtnInstall 0x1 || fail "BtnInstall not disabled at $scale %"
  sleep 1
  after="$(px)"
  [[ -n $before && $before != "$after" ]] || fail "disabled cell not painted at $scale % ($before -> $after)"
  shot "first-disabled-$scale"
  click CheckLicence
  wait_for 5 eval '! has_state BtnInstall 0x1' || fail "BtnInstall not enabled again at $scale %"
  sleep 1
  [[ "$(px)" == "$before" ]] || fail "enabled cell not painted again at $scale %"
  click BtnInstall
  wait_for 10 visible VertInstallView || fail "progress page at $scale %"
  wait_for 20 grep -q . "$S/ev" || true
  sleep 3
  shot "progress-$scale"
  touch "$S/hold$dpi"
  wait_for 15 visible VertCompleteView || fail "completion page at $scale %"
  sleep 1.5
  shot "complete-$scale"
  WT syscmd CDlgInstall 61536
  wait_gone 20
done
wineserver -k 2>/dev/null
finish
