#!/usr/bin/env bash
# Host API argument fuzzer in a throwaway prefix:
#   fuzz.sh SEED CALLS [SEED CALLS ...]
# For each seed: snapshots drive_c and the registry, runs fuzz_hostapi.lua with
# dialog boxes answered and a local HTTP sink, then checks that the run
# raised no unexpected script error, did not crash, and changed nothing outside
# C:\zinfuzz and HKCU\Software\ZinFuzz (Wine's own bookkeeping aside: its
# device keys, the console defaults its console host writes, the profiles
# folder its shell records). Replay a failing seed with the same
# SEED CALLS.
source "$ZIN_SOURCE/tests/harden/lib.sh"
S="$(scratch harden_fuzz)"
harden_prefix
# FUZZ_LUA: another version of the driver (to replay a seed of an older run).
cp "${FUZZ_LUA:-$ZIN_SOURCE/tests/harden/fuzz_hostapi.lua}" "$S/fuzz_hostapi.lua"
BOX='C:\zinfuzz\box'
total_calls=0; total_findings=0; total_boxes=0
while (( $# >= 2 )); do
  seed=$1 calls=$2; shift 2
  rm -rf "$WINEPREFIX/drive_c/zinfuzz"; mkdir -p "$WINEPREFIX/drive_c/zinfuzz"
  wine reg delete 'HKCU\Software\ZinFuzz' /f >/dev/null 2>&1
  harden_snapshot "$S/before.json" --exclude-dir zinfuzz --exclude-key 'software\\zinfuzz'
  rm -f "$S/port" "$S/stop" "$S/boxes"
  python3 "$ZIN_SOURCE/tests/harden/httpsink.py" "$S/port" 900 &
  sink=$!
  for _ in $(seq 100); do [[ -s $S/port ]] && break; sleep 0.05; done
  "${WR[@]}" "$TB/harden/boxanswer.exe" "$(dos "$S/stop")" 900 "$(dos "$S/boxes")" &
  answer=$!
  "${WR[@]}" "$TB/luahost.exe" "$(dos "$S/fuzz_hostapi.lua")" "$seed" "$calls" "$BOX" \
    "$(dos "$TB/dummy.exe")" "$(dos "$TB/harden/zinnop.dll")" "$(cat "$S/port")" 'C:\zinfuzz\calls.log' \
    >"$S/out" 2>"$S/err"
  rc=$?
  touch "$S/stop"; wait "$answer"
  kill "$sink" 2>/dev/null; wait "$sink" 2>/dev/null
  cat "$S/out"; grep -a FINDING "$S/err" | head -20
  findings=$(grep -ac FINDING "$S/err")
  (( total_findings += findings ))
  if [[ $rc != 0 ]]; then
    fail "seed $seed: exit code $rc ($findings findings); last call: $(tail -n 1 "$WINEPREFIX/drive_c/zinfuzz/calls.log" 2>/dev/null)"
    tail -n 5 "$S/err" >&2
  fi
  grep -q '^done' "$WINEPREFIX/drive_c/zinfuzz/calls.log" || fail "seed $seed: the run did not finish"
  harden_snapshot "$S/after.json" --exclude-dir zinfuzz --exclude-key 'software\\zinfuzz'
  "${SNAP[@]}" diff "$S/before.json" "$S/after.json" --allow-pending 'C:\zinfuzz' \
    --allow 'Microsoft\\Windows\\CurrentVersion] "Users"' --allow 'user.reg [Console] ' \
    || fail "seed $seed: written outside the sandbox"
  (( total_calls += calls ))
  (( total_boxes += $(tr -dc 0-9 < "$S/boxes" 2>/dev/null || echo 0) + 0 ))
done
harden_stop
echo "fuzz total: $total_calls calls, $total_boxes dialog boxes answered, $total_findings findings"
finish
