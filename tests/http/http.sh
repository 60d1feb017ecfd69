#!/usr/bin/env bash
# Lua_HttpPost against local servers on 127.0.0.1:
#   http.sh main | hang | tls
source "$ZIN_SOURCE/tests/e2e/lib.sh"
mode="$1"
S="$(scratch "http_$mode")"
tls_args=()
if [[ $mode == tls ]]; then
  # A test CA of this run, trusted by the current user of the test prefix only
  # while the test runs; server certificates for another host and for
  # localhost signed by it, and a self-signed one for localhost.
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zin Test CA $$" \
    -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$S/ca.key" -out "$S/ca.crt" 2>/dev/null || fail "openssl test CA"
  for c in "other DNS:otherhost.invalid" "local DNS:localhost"; do
    read -r name san <<<"$c"
    openssl req -newkey rsa:2048 -nodes -subj "/CN=${san#*:}" -keyout "$S/$name.key" \
      -out "$S/$name.csr" 2>/dev/null || fail "openssl request $name"
    printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:false\n' "$san" > "$S/$name.ext"
    openssl x509 -req -in "$S/$name.csr" -CA "$S/ca.crt" -CAkey "$S/ca.key" -CAcreateserial \
      -days 2 -extfile "$S/$name.ext" -out "$S/$name.crt" 2>/dev/null || fail "openssl certificate $name"
    tls_args+=(--tls "$name" "$S/$name.crt" "$S/$name.key")
  done
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=localhost" -addext subjectAltName=DNS:localhost \
    -keyout "$S/self.key" -out "$S/self.crt" 2>/dev/null || fail "openssl self-signed"
  tls_args+=(--tls self "$S/self.crt" "$S/self.key")
  # The registry form of a root store entry: the certificate as property 32.
  ca_key="$(python3 - "$S/ca.crt" "$S/ca.reg" <<'PY'
import hashlib, ssl, struct, sys
der = ssl.PEM_cert_to_DER_cert(open(sys.argv[1]).read())
key = "HKEY_CURRENT_USER\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" + hashlib.sha1(der).hexdigest().upper()
blob = struct.pack("<III", 0x20, 1, len(der)) + der
with open(sys.argv[2], "w") as f:
    f.write("Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n\"Blob\"=hex:%s\r\n" % (key, ",".join("%02x" % b for b in blob)))
print(key)
PY
)"
  "${WR[@]}" reg import "$(dos "$S/ca.reg")" >/dev/null 2>&1 || fail "test CA not trusted"
fi
python3 "$ZIN_SOURCE/tests/http/server.py" "$S" "${tls_args[@]}" --lifetime 90 &
SERVER_PID=$!
cleanup() {
  kill "$SERVER_PID" 2>/dev/null; wait "$SERVER_PID" 2>/dev/null
  [[ -n ${ca_key:-} ]] && "${WR[@]}" reg delete "$ca_key" /f >/dev/null 2>&1
}
trap cleanup EXIT
for _ in $(seq 100); do [[ -s $S/ports.json ]] && break; sleep 0.05; done
port() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$S/ports.json" "$1"; }
[[ -s $S/ports.json ]] || { fail "server did not start"; finish; }

case $mode in
  main) args=("$(port http)" "$(port refused)"); want_codes="0 0 0 0 7" ;;
  hang) args=("$(port hang)"); want_codes="28" ;;
  tls)  args=("$(port other)" "$(port local)" "$(port self)"); want_codes="60 60 60 0" ;;
esac
start=$(date +%s%N)
"${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$S/dbg")" "$(dos "$TB/luahost.exe")" \
  'D:\tests\lua\http_post.lua' "$mode" "${args[@]}" >"$S/out" 2>"$S/err"
rc=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
cat "$S/out"
grep FAIL -A3 "$S/err" >&2
check_eq "$rc" 0 "Lua checks"
codes="$(grep -oP '^xm Post Url code: \K-?[0-9]+$' "$S/dbg" | tr '\n' ' ')"
check_eq "${codes% }" "$want_codes" "result codes in debug output"
echo "figure: $mode posts took ${elapsed} ms"

if [[ $mode == main ]]; then
  python3 - "$S/requests.jsonl" <<'PY' || fail "requests seen by the server"
import json, sys
reqs = [json.loads(l) for l in open(sys.argv[1])]
paths = [r["line"] for r in reqs]
# Nothing was sent for the empty, nil and table URLs.
assert paths == ["POST /s500 HTTP/1.1", "POST /nul HTTP/1.1", "POST /num HTTP/1.1",
                 "POST /nilbody HTTP/1.1"], paths
own = ["Accept: application/json", "Content-Type: application/json", "charsets: utf-8"]
for r in reqs:
    # Besides what libcurl adds itself, exactly the three lines, in order.
    rest = [h for h in r["headers"] if h.split(":")[0].lower() not in ("host", "content-length")]
    assert rest == own, (r["line"], r["headers"])
    assert r["headers"][0].lower().startswith("host: 127.0.0.1:"), r["headers"]
bodies = [r["body"] for r in reqs]
assert bodies == ['{"secret":"body-7731"}', "abc", "12345", ""], bodies
PY
  # The verbose trace goes to standard error and carries headers, never the body.
  check_contains "$S/err" "charsets: utf-8" "verbose trace on standard error"
  check_not_contains "$S/err" "body-7731" "request body in the trace"
  check_not_contains "$S/dbg" "body-7731" "request body in the debug output"
fi
if [[ $mode == tls ]]; then
  # A refused certificate ends the exchange before anything of the request is sent.
  got="$(python3 -c 'import json,sys; print(" ".join(json.loads(l)["line"] for l in open(sys.argv[1])))' "$S/requests.jsonl" 2>/dev/null)"
  check_eq "$got" "POST /local HTTP/1.1" "requests that reached the TLS servers"
fi
finish
