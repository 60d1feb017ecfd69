#!/usr/bin/env bash
# Daily log: retention, dated name, Lua_Logout lines; debug-output records.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch spine_log)"
export ZIN_FX_MUTEX="Global\\ZinLog-$$"
T="$WINEPREFIX/drive_c/users/$(whoami)/Temp"
mkdir -p "$T"
today="Install_$(date +%Y-%m-%d).log"
for f in Install_2024-01-01.log Install_notes.txt install_2024-01-01.log Install.log; do echo old > "$T/$f"; done
long="$(printf 'L%.0s' $(seq 3000))"
tag="tag$$"
ZIN_FX_OUT="$(dos "$S/ev")" ZIN_FX_LOG="hello $tag" ZIN_FX_LOGNUM=1 \
  "${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$S/dbg")" "$(dos "$TB/spine/fx_events.exe")" /InstallSlience true
check_eq "$?" 0 "exit code"
[[ ! -e $T/Install_2024-01-01.log ]] || fail "old dated log kept"
[[ ! -e $T/Install_notes.txt ]] || fail "Install_notes.txt kept"
[[ -e $T/install_2024-01-01.log ]] || fail "lower-case name deleted"
[[ ! -e $T/Install.log ]] || fail "plain log path not deleted at start"
[[ -e $T/$today ]] || fail "dated log $today missing"
# Other tests of the prefix write to the same daily log, some lines in UTF-8:
# read each line in the ANSI code page where it is one.
python3 - "$T/$today" "$S/log.txt" <<'PY'
import sys
out = open(sys.argv[2], "wb")
for line in open(sys.argv[1], "rb").read().split(b"\n"):
    try:
        out.write(line.decode("gbk").encode() + b"\n")
    except UnicodeDecodeError:
        out.write(line + b"\n")
PY
grep -qE "^\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\] \[info\] \[[0-9]+\] \[hostapi_log\.cpp Lua_Logout: [0-9]+\] log:hello $tag 日志"$'\r'"$" "$S/log.txt" \
  || fail "log line of Lua_Logout (prefix, ANSI text, CR LF)"
grep -qE "\] log:12\.5"$'\r'"$" "$S/log.txt" || fail "number logged in its text form"
grep -qE "\] log:"$'\r'"$" "$S/log.txt" || fail "nil logged as empty"
check_contains "$S/dbg" "xm hello $tag 日志" "debug record of Lua_Logout"
check_contains "$S/dbg" "xm global_ss_install==true ~!\r\n" "silent-mode record"
check_contains "$S/dbg" "xm start ss install!" "silent-mode record 2"
grep -qx "xm 12.5" "$S/dbg" || fail "number record"
grep -qx "xm " "$S/dbg" || fail "nil gives the bare prefix"

# A text longer than a record holds is cut to 1020 units after "xm ".
ZIN_FX_OUT="$(dos "$S/ev2")" ZIN_FX_LOG="$long" \
  "${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$S/dbg2")" "$(dos "$TB/spine/fx_events.exe")" /InstallSlience true
rec="$(grep -m1 '^xm LLL' "$S/dbg2")"
check_eq "${#rec}" 1023 "long record cut to fit"

# No install chunk: the load failure records, the bare error triplet, then the entry point's record.
"${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$S/dbg3")" "$(dos "$TB/spine/fx_noinstall.exe")" /InstallSlience true
check_eq "$?" 0 "exit code without install chunk"
check_contains "$S/dbg3" 'xm LoadResource failed. Type : LUA ID : INSTSCRIPT.LUAC\r\n' "load failure record"
grep -qE '^xm xm file:.*zinscriptengine\.cpp\\r\\n$' "$S/dbg3" || fail "triplet file record"
grep -qE '^xm xm line:[0-9]+\\r\\n$' "$S/dbg3" || fail "triplet line record"
grep -qE '^xm xm err:-?[0-9]+\\r\\n$' "$S/dbg3" || fail "triplet error record"
check_contains "$S/dbg3" 'xm DoResLua failed, INSTSCRIPT.LUAC' "entry point record"
finish
