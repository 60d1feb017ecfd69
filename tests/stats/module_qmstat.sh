#!/usr/bin/env bash
# The statistics module with the product's own library: Init accepts the
# library recorded at build time, and the two event reports reach the
# dispatch host on port 8700 with the module's settings, in order.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch stats_module_qmstat)"
SRV="$ZIN_SOURCE/tests/stats/statserver.py"

python3 "$SRV" serve "$S" 60 8700 > "$S/server.log" 2>&1 &
SRV_PID=$!
trap 'touch "$S/stop"; wait "$SRV_PID" 2>/dev/null
      (( FAILS )) && { echo "report server (connections, requests, errors):"; cat "$S/server.log"; } >&2' EXIT
for _ in $(seq 100); do [[ -s $S/ports ]] && break; sleep 0.1; done
[[ -s $S/ports ]] || { echo "server did not start (port 8700 in use?)" >&2; exit 1; }

D="$S/app"; mkdir -p "$D"
cp "$TB/stathost_qm.exe" "$ZIN_BUILD/product/bin/qmstat.dll" "$ZIN_BUILD/product/bin/udp_qm.dll" "$D/"
OUT="$(timeout 60 "${WR[@]}" "$(dos "$D")\\stathost_qm.exe" --appid 419 --host 127.0.0.1 \
       --key 'Software\ZinTest\Stats\qm' --reg-dword 100 --report 25104 --report 25106 --wait-reports \
       < /dev/null | tr -d '\r')"
for l in init=1 reports=done loaded_after_uninit=0 end=1; do
  grep -qx "$l" <<<"$OUT" || fail "'$l' not in output: $(tr '\n' ' ' <<<"$OUT")"
done
# stat_close(200) in Uninit lets both reports out before the library goes.
for _ in $(seq 30); do (( $(python3 "$SRV" count "$S/udp.log" type='"actions"') >= 2 )) && break; sleep 0.1; done
got="$(python3 -c '
import json, sys
for line in open(sys.argv[1]):
    r = json.loads(line)
    print(r["type"], r["events"], r["flags"], r["app"], r["union"], r["ver"])
' "$S/udp.log" 2>/dev/null)"
check_eq "$got" "actions [25104] 256 163 100 2.0.0.16
actions [25106] 256 163 100 2.0.0.16" "datagrams at the dispatch port"
finish
