#!/usr/bin/env bash
# Zelvo.exe: its top-level window (found by class with FindWindowW) has the
# product's name as title and shows how the program was started; with
# RunToTray = 1 it starts in the notification area; its button starts ZelvoSync.exe.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
MAIN='D:\product\bin\Zelvo.exe'
CLS=ZelvoMainWindow
KEY='HKCU\SOFTWARE\Zelvo'
out="$(scratch product-main)"
kv() { grep -m1 "^$2=" "$1" | cut -d= -f2-; }
ui() { "${WR[@]}" "$TB/uidriver.exe" "$@" >/dev/null 2>&1; }
window() { "${WR[@]}" "$TB/prodcheck.exe" window "$CLS" "$(dos "$out/w.txt")"; }
count() { "${WR[@]}" "$TB/proccount.exe" "$1" >/dev/null 2>&1; echo $?; }
close_all() {
  for c in ZelvoMainWindow ZelvoSyncWindow; do ui close "$c"; ui gone "$c" --timeout 10; done
}
had_tray="$("${WR[@]}" reg query "$KEY" /v RunToTray >/dev/null 2>&1 && echo 1)"
cleanup() { close_all; [[ -n $had_tray ]] || "${WR[@]}" reg delete "$KEY" /v RunToTray /f >/dev/null 2>&1; }
trap cleanup EXIT
close_all
"${WR[@]}" reg delete "$KEY" /v RunToTray /f >/dev/null 2>&1

only_tray="${1:-}"
if [[ -z $only_tray ]]; then
# Version information from the configuration; the programs carry the product's icon.
ver="$(grep -m1 '^global_version' "$ZIN_SOURCE/scripts/global_var.lua.in" | grep -o '[0-9.]*[0-9]')"
for c in "Zelvo.exe|Zelvo 看图|1" "ZelvoSync.exe|Zelvo 同步助手|1" "ZelvoService.exe|Zelvo 看图服务|0" \
         "func_helper.dll||0" "IShellExtZelvo.dll||0" "IShellExtZelvo64.dll||0" 'shell\ZelvoShell.dll||0'; do
  IFS='|' read -r f desc icon <<<"$c"
  "${WR[@]}" "$TB/prodcheck.exe" version "D:\\product\\bin\\$f" "$(dos "$out/v.txt")"
  check_eq "$(kv "$out/v.txt" ProductName)" "Zelvo 看图" "$f: product name"
  check_eq "$(kv "$out/v.txt" ProductVersion)" "$ver" "$f: product version"
  check_eq "$(kv "$out/v.txt" OriginalFilename)" "${f##*\\}" "$f: file name"
  [[ -z $desc ]] || check_eq "$(kv "$out/v.txt" FileDescription)" "$desc" "$f: description"
  [[ $icon == 0 ]] || check_eq "$(kv "$out/v.txt" has_icon)" 1 "$f: icon"
done

# How it was started: arguments -> the text it shows.
cases=("|直接启动" "/menu|从开始菜单启动" "/auto|随 Windows 启动" '/menu|D:\pic 1.png|从开始菜单启动，打开 D:\pic 1.png')
for c in "${cases[@]}"; do
  IFS='|' read -r -a parts <<<"$c"
  want="${parts[-1]}"
  args=("${parts[@]:0:${#parts[@]}-1}")
  [[ ${args[0]:-} == "" ]] && args=()
  "${WR[@]}" "$MAIN" "${args[@]}" >/dev/null 2>&1 &
  pid=$!
  ui wait "$CLS" --timeout 20 || fail "window of '${args[*]}' not found"
  window
  check_eq "$(kv "$out/w.txt" title)" "Zelvo 看图" "title (${args[*]})"
  check_eq "$(kv "$out/w.txt" visible)" 1 "visible (${args[*]})"
  check_contains "$out/w.txt" "child=Static:$want" "started as (${args[*]})"
  ui close "$CLS"
  ui gone "$CLS" --timeout 10 || fail "window of '${args[*]}' did not close"
  wait "$pid"
  check_eq "$?" 0 "exit code (${args[*]})"
done

# The button starts the second program from the program folder.
"${WR[@]}" "$MAIN" >/dev/null 2>&1 &
ui wait "$CLS" --timeout 20 || fail "main window for the sync button"
"${WR[@]}" "$TB/prodcheck.exe" post "$CLS" 273 100 0   # WM_COMMAND, the button's id
ui wait ZelvoSyncWindow --timeout 20 || fail "ZelvoSync.exe window not shown"
check_eq "$(count ZelvoSync.exe)" 1 "one ZelvoSync.exe"
close_all
wait
fi

# RunToTray = 1: no visible window at start; a click on the icon shows it.
"${WR[@]}" reg add "$KEY" /v RunToTray /t REG_DWORD /d 1 /f >/dev/null 2>&1
"${WR[@]}" "$MAIN" /auto >/dev/null 2>&1 &
pid=$!
ui wait "$CLS" --timeout 20 || fail "tray start: window not created"
window
if [[ -z $only_tray && $(kv "$out/w.txt" visible) == 1 ]]; then
  # No notification area: shown minimised instead.
  check_eq "$(kv "$out/w.txt" iconic)" 1 "tray start without a notification area: minimised"
else
  check_eq "$(kv "$out/w.txt" visible)" 0 "tray start: hidden"
  "${WR[@]}" "$TB/prodcheck.exe" post "$CLS" 32769 0 514   # icon message, WM_LBUTTONUP
  for _ in $(seq 50); do window; [[ $(kv "$out/w.txt" visible) == 1 ]] && break; sleep 0.1; done
  check_eq "$(kv "$out/w.txt" visible)" 1 "icon click shows the window"
fi
check_contains "$out/w.txt" "child=Static:随 Windows 启动" "tray start keeps its start text"
# The icon menu's exit command ends the program.
"${WR[@]}" "$TB/prodcheck.exe" post "$CLS" 273 201 0
ui gone "$CLS" --timeout 10 || fail "exit command did not end the program"
wait "$pid"
# RunToTray other than 1: a normal start.
"${WR[@]}" reg add "$KEY" /v RunToTray /t REG_DWORD /d 0 /f >/dev/null 2>&1
"${WR[@]}" "$MAIN" >/dev/null 2>&1 &
ui wait "$CLS" --timeout 20 || fail "RunToTray 0: window"
window
check_eq "$(kv "$out/w.txt" visible)" 1 "RunToTray 0: visible"
close_all
wait
finish
