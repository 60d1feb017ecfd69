#!/usr/bin/env bash
# Deletes against a file held open without delete sharing: the error callback
# of Lua_DelFileRecursiveEx, and Lua_DeleteFile's prompt answered Retry,
# Ignore and Abort.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
d="$(scratch files_held)"
LUA='D:\tests\lua\files_held.lua'
MSG_TAIL="，可能是被占用，请关闭占用程序后点击重试或者点击忽略在卸载完成之后手动删除！"

# Starts dummy.exe holding $1 (read sharing only) with window class $2; waits for it.
hold() {
  "${WR[@]}" "$TB/dummy.exe" --hold "$(dos "$1")" --share r --window "$2" >/dev/null 2>&1 &
  HOLD_PID=$!
  "${WR[@]}" "$TB/uidriver.exe" wait "$2" --timeout 30 >/dev/null 2>&1 || fail "holder $2 did not start"
}
release() {
  "${WR[@]}" "$TB/uidriver.exe" close "$1" >/dev/null 2>&1
  wait "$HOLD_PID" 2>/dev/null
}

# 1. The recursive deleter reports the held file once, with code 32.
t="$d/tree"; mkdir -p "$t/sub/deep"
echo x > "$t/other.txt"; echo x > "$t/sub/held.txt"; echo d > "$t/sub/deep/d.txt"
hold "$t/sub/held.txt" ZinHoldEx
"${WR[@]}" "$TB/luahost.exe" "$LUA" ex "$(dos "$t")"
check_eq "$?" 0 "DelFileRecursiveEx checks"
release ZinHoldEx

# 2. Retry: the prompt shows, the holder goes away, Retry deletes the file.
f="$d/retry.txt"; echo x > "$f"
hold "$f" ZinHoldRetry
"${WR[@]}" "$TB/luahost.exe" "$LUA" retry "$(dos "$f")" &
host=$!
"${WR[@]}" "$TB/uidriver.exe" box "提示" --from "$(dos "$d")" --timeout 30 --out "$(dos "$d/msg1.txt")" >/dev/null 2>&1 || fail "no prompt (retry)"
check_eq "$(cat "$d/msg1.txt" 2>/dev/null)" "无法删除\"$(dos "$f")\"$MSG_TAIL" "prompt text"
release ZinHoldRetry
"${WR[@]}" "$TB/uidriver.exe" box "提示" --from "$(dos "$d")" --timeout 30 --press RETRY >/dev/null 2>&1 || fail "press Retry"
wait "$host"
check_eq "$?" 0 "result after Retry"
[[ ! -e $f ]] || fail "file kept after Retry"

# 3. Ignore: true, the file stays, the two failure records are written.
f="$d/ignore.txt"; echo x > "$f"
hold "$f" ZinHoldIgnore
"${WR[@]}" "$TB/uidriver.exe" box "提示" --from "$(dos "$d")" --timeout 30 --press IGNORE >/dev/null 2>&1 &
drv=$!
"${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$d/ignore.dbg")" "$TB/luahost.exe" "$LUA" ignore "$(dos "$f")" >/dev/null 2>&1
check_eq "$?" 0 "result after Ignore"
wait "$drv" || fail "press Ignore"
check_contains "$d/ignore.dbg" "xm Delete $(dos "$f") failed!\\r\\n" "Ignore record"
grep -A1 -F "xm Delete $(dos "$f") failed!" "$d/ignore.dbg" | grep -qE '^xm SHFileOperation error code : 0x[0-9a-f]+\\r\\n$' \
  || fail "error code record after the Ignore record"
release ZinHoldIgnore
[[ -e $f ]] || fail "file deleted although it was held"

# 4. Abort ends the process at once with exit code 0.
f="$d/abort.txt"; echo x > "$f"
hold "$f" ZinHoldAbort
"${WR[@]}" "$TB/uidriver.exe" box "提示" --from "$(dos "$d")" --timeout 30 --press ABORT >/dev/null 2>&1 &
drv=$!
"${WR[@]}" "$TB/luahost.exe" "$LUA" abort "$(dos "$f")" >/dev/null 2>&1
check_eq "$?" 0 "exit code after Abort"
wait "$drv" || fail "press Abort"
release ZinHoldAbort
[[ -e $f ]] || fail "file deleted after Abort"
finish
