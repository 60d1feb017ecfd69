#!/usr/bin/env bash
# Lua_GetDriverInstallPath with Wine drives mapped to folders, and
# Lua_ExitWindows. Both change the prefix they run in, so they run in the
# prefix copy this test gets for itself (PREFIX x11), which goes with it.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
[[ $WINEPREFIX == "$ZIN_BUILD/wine/tmp/"* ]] || { fail "needs a prefix of its own (PREFIX x11)"; finish; }
S="$(scratch system_drives)"
P="$WINEPREFIX"
mkdir -p "$P/drive_c/zt"
cp "$TB/luahost.exe" "$TB/dummy.exe" "$ZIN_SOURCE/tests/system/drives.lua" "$TB/lua/testlib.lua" "$P/drive_c/zt/"

# Drive letters of the prefix: c: and the given "letter:folder" pairs. Wine
# reads the drive list when its server starts.
drives() {
  wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
  find "$P/dosdevices" -maxdepth 1 -name '?:' -type l ! -name 'c:' -delete
  local d
  for d in "$@"; do ln -s "$S/${d#*:}" "$P/dosdevices/${d%%:*}:"; done
}
for f in with1 with2 without1 without2 without3; do mkdir -p "$S/$f"; done
for f in with1 with2; do mkdir -p "$S/$f/Program Files (x86)"; done
run() { wine 'C:\zt\luahost.exe' 'C:\zt\drives.lua' "$1"; }

# letter proposed | drives besides C:
cases=(
  "C|"
  "D|d:with1 e:with2"
  "E|d:without1 e:with1 f:with2"
  "C|d:without1 e:without2 f:without3"
  "C|d:without1"
)
for c in "${cases[@]}"; do
  want="${c%%|*}"
  read -r -a list <<<"${c#*|}"
  drives "${list[@]}"
  run "$want" || fail "drives ${list[*]}: want $want"
done

# The restart request: ExitWindowsEx is accepted and the session ends (open
# windows are asked to end the session).
drives
wine 'C:\zt\dummy.exe' --window ZtEndSession --log 'C:\zt\session.log' &
dpid=$!
for _ in $(seq 100); do grep -q '^ready' "$P/drive_c/zt/session.log" 2>/dev/null && break; sleep 0.1; done
run exit || fail "ExitWindows result"
timeout 30 tail --pid="$dpid" -f /dev/null || fail "window process still running after the restart request"
echo "session log: $(tr "\n" " " < "$P/drive_c/zt/session.log")"
grep -q '^17 ' "$P/drive_c/zt/session.log" || fail "no WM_QUERYENDSESSION"
grep -q '^22 1 ' "$P/drive_c/zt/session.log" || fail "no WM_ENDSESSION ending the session"
finish
