#!/usr/bin/env bash
# Damaged script chunks in the installer's resources (truncated bytecode,
# bytecode of a 64-bit luac, a source chunk with a syntax error), for the
# configuration chunk and the install chunk: the engine's records ("%s\r\n"
# with the Lua message, "luaL_loadbuffer failed!\r\n", "DoResLua failed, NAME")
# and exit code 0.
source "$ZIN_SOURCE/tests/harden/lib.sh"
S="$(scratch harden_chunks)"
harden_prefix
BASE="$TB/spine/fx_events.exe"
python3 - "$BASE" "$S" "$ZIN_BUILD/gen/harden/chunk64.luac" "$ZIN_SOURCE/tests/harden/chunk_syntax.txt" <<'PY'
import os, subprocess, sys
sys.path.insert(0, os.path.join(os.environ["ZIN_SOURCE"], "tests", "harden"))
from peres import find_resource, replace_resource
base, out, chunk64, syntax = sys.argv[1:]
data = open(base, "rb").read()
for res in ("GLOBAL_VAR.LUAC", "INSTSCRIPT.LUAC"):
    _, at, size = find_resource(data, "LUA", res)
    good = data[at:at + size]
    assert good[:4] == b"\x1bLua", res
    for kind, new in (("truncated", good[: size // 2]), ("layout64", open(chunk64, "rb").read()),
                      ("syntax", open(syntax, "rb").read())):
        d = bytearray(data)
        replace_resource(d, "LUA", res, new)
        path = os.path.join(out, "%s-%s.exe" % (res.split(".")[0], kind))
        open(path, "wb").write(d)
        # Packaged so (sealed after the chunk went in): the engine meets the chunk.
        subprocess.run([sys.executable, os.path.join(os.environ["ZIN_SOURCE"], "tools", "sealexe.py"), path],
                       check=True)
PY
# The 64-bit layout: sizeof(size_t) 8 where the program has 4.
check_eq "$(od -An -tx1 -N 12 "$ZIN_BUILD/gen/harden/chunk64.luac" | tr -d ' \n')" 1b4c75615200010408040800 \
  "header of the 64-bit chunk"
declare -A MSG=([truncated]="truncated precompiled chunk" [layout64]="incompatible precompiled chunk"
                [syntax]="unexpected symbol near '='")
runs=0
for res in GLOBAL_VAR INSTSCRIPT; do
  for kind in truncated layout64 syntax; do
    exe="$S/$res-$kind.exe"
    "${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$S/$res-$kind.dbg")" "$(dos "$exe")" /InstallSlience true
    rc=$?
    (( runs++ ))
    check_eq "$rc" 0 "$res $kind: exit code"
    tr -d '\r' < "$S/$res-$kind.dbg" > "$S/$res-$kind.txt"
    # The Lua message, the load failure, the entry point's record, in this order.
    got="$(grep -n -F -e "${MSG[$kind]}" -e 'xm luaL_loadbuffer failed!\r\n' -e "xm DoResLua failed, $res.LUAC" \
           "$S/$res-$kind.txt" | cut -d: -f1 | tr '\n' ' ')"
    read -r a b c _ <<<"$got"
    [[ -n $c && $a -lt $b && $b -lt $c ]] || { fail "$res $kind: records"; cat "$S/$res-$kind.txt" >&2; }
    check_contains "$S/$res-$kind.txt" "xm DoResLua failed, $res.LUAC" "$res $kind: entry point record"
    grep -qF "${MSG[$kind]}\\r\\n" "$S/$res-$kind.txt" || fail "$res $kind: Lua message record"
    if [[ $res == GLOBAL_VAR ]]; then
      check_not_contains "$S/$res-$kind.txt" "DoResLua failed, INSTSCRIPT.LUAC" "$res $kind: stops there"
    fi
  done
done
harden_stop
echo "chunks: $runs damaged chunks run"
finish
