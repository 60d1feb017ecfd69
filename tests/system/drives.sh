#!/usr/bin/env bash
# Lua_GetDriverInstallPath with Wine drives mapped to folders, and
# Lua_ExitWindows. Both change the prefix they run in, so they run in a
# throwaway copy of the test prefix (programs and libraries hard-linked,
# everything Wine may write copied) that is removed at the end.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch system_drives)"
P="$ZIN_BUILD/wine/zt_drives_$$"
[[ -f $WINEPREFIX/system.reg ]] || { echo "no test prefix" >&2; exit 1; }
cleanup() { WINEPREFIX="$P" wineserver -k 2>/dev/null; rm -rf "$P"; }
trap cleanup EXIT
# Never a hard link to a file Wine writes: a server that finds its registry
# file with more than one link rewrites it in place, so the shared prefix's
# server, saving at the wrong moment, left this copy a truncated registry (no
# ProgramFiles). Everything but the programs and libraries is copied first.
# Other tests install and remove programs in the prefix meanwhile: a file gone
# before it was copied is left out, and the copy is checked for what Wine needs.
mkdir -p "$P"
tar -C "$WINEPREFIX" --exclude='*.[dD][lL][lL]' --exclude='*.[eE][xX][eE]' --ignore-failed-read \
    --warning=no-file-changed --warning=no-file-removed -cf - . | tar -C "$P" -xf -
( cd "$WINEPREFIX" && find . -type f \( -iname '*.dll' -o -iname '*.exe' \) -exec cp -l --parents -t "$P" {} + 2>/dev/null )
for f in system.reg user.reg drive_c/windows/system32/ntdll.dll drive_c/windows/syswow64/ntdll.dll; do
  [[ -f $P/$f ]] || { echo "the copy of the test prefix has no $f" >&2; exit 1; }
done
export WINEPREFIX="$P"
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
