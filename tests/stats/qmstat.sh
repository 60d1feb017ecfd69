#!/usr/bin/env bash
# The product's statistics library against a local UDP and HTTP server:
# datagrams and posts arrive with the settings given, reports wait for their
# address or are dropped at stat_close, bad arguments are refused, and only
# the recorded transport is loaded.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch stats_qmstat)"
BIN="$ZIN_BUILD/product/bin"
SRV="$ZIN_SOURCE/tests/stats/statserver.py"

python3 "$SRV" serve "$S" 120 > "$S/server.log" 2>&1 &
SRV_PID=$!
trap 'touch "$S/stop"; wait "$SRV_PID" 2>/dev/null
      (( FAILS )) && { echo "report server (connections, requests, errors):"; cat "$S/server.log"; } >&2' EXIT
for _ in $(seq 100); do [[ -s $S/ports ]] && break; sleep 0.1; done
read -r U H R < <(sed 's/[a-z]*=//g' "$S/ports")
[[ -n $U && -n $H && -n $R ]] || { echo "server did not start" >&2; exit 1; }

# lib <name> [tamper]: a folder with the library and its transport.
lib() {
  local d="$S/$1"; mkdir -p "$d"
  cp "$BIN/qmstat.dll" "$d/"
  case "${2:-}" in
    missing) ;;
    tamper) cp "$BIN/udp_qm.dll" "$d/"; printf 'x' >> "$d/udp_qm.dll" ;;
    *) cp "$BIN/udp_qm.dll" "$d/" ;;
  esac
  echo "$(dos "$d")\\qmstat.dll"
}
drv() { OUT="$(timeout 60 "${WR[@]}" "$TB/qmstatdrv.exe" "$@" < /dev/null | tr -d '\r')"; }
expect_out() { grep -qx -- "$2" <<<"$OUT" || fail "$1: '$2' not in output: $(tr '\n' ' ' <<<"$OUT")"; }
n_udp() { python3 "$SRV" count "$S/udp.log" "$@"; }
n_http() { python3 "$SRV" count "$S/http.log" "$@"; }
# Datagrams arrive asynchronously: wait (bounded) until `n_udp ARGS` reaches want.
wait_udp() {
  local want="$1"; shift
  for _ in $(seq 50); do (( $(n_udp "$@") >= want )) && break; sleep 0.1; done
}
L="$(lib good)"

# --- the install script's sequence: settings, init, install, post, close --------
drv "$L" unionid 100 appid 163 level 2 version_ex 2 0 0 16 install_addr 127.0.0.1 "$U" \
    init install 1 post "http://127.0.0.1:$H/ok" - 1 close 2000
for l in 'init=1 .*' 'install=1 .*' 'post=1 .*' 'end=1'; do expect_out install "$l"; done
wait_udp 1 type='"install"'
check_eq "$(n_udp v=1 type='"install"' kind=1 app=163 union=100 level=2 ver='"2.0.0.16"')" 1 "install datagram"
check_eq "$(n_http path='"/ok"' ctype='"application/json; charset=utf-8"' body.v=1 body.type='"settings"' \
            body.app=163 body.union=100 body.level=2 body.ver='"2.0.0.16"')" 1 "post of the settings"

# --- the uninstall script's sequence: init first, settings after -----------------
drv "$L" init level 2 unionid 4003 appid 7 install_addr 127.0.0.1 "$U" version_ex 3 1 0 9 \
    install 2 post "http://127.0.0.1:$H/ok" "卸载原因: too slow" 1 post "http://127.0.0.1:$H/ok" plain 0 close 2000
for l in 'init=1 .*' 'install=1 .*' 'post=1 .*'; do expect_out uninstall "$l"; done
wait_udp 1 kind=2
check_eq "$(n_udp type='"install"' kind=2 app=7 union=4003 ver='"3.1.0.9"')" 1 "uninstall datagram"
check_eq "$(n_http text='"卸载原因: too slow"' ctype='"application/json; charset=utf-8"')" 1 "post of the reason"
check_eq "$(n_http text='"plain"' ctype='"text/plain; charset=utf-8"')" 1 "post as plain text"

# --- a report before its address: sent once the address arrives ------------------
drv "$L" init appid 163 mutil 25104 256 sleep 300 dispatch 127.0.0.1 "$U" close 2000
wait_udp 1 events='[25104]'
check_eq "$(n_udp type='"actions"' events='[25104]' flags=256 app=163)" 1 "late dispatch address"

# --- ... or dropped at stat_close, also when the address follows later ------------
drv "$L" init mutil 25105 256 close 100 dispatch 127.0.0.1 "$U" init mutil 25107,25108 256 close 2000
wait_udp 1 events='[25107,25108]'
check_eq "$(n_udp events='[25107,25108]')" 1 "second run"
check_eq "$(n_udp events='[25105]')" 0 "report dropped at stat_close"

# --- the other channels -----------------------------------------------------------
drv "$L" online_addr 127.0.0.1 "$U" loginout_addr 127.0.0.1 "$U" action_addr 127.0.0.1 "$U" \
    install_addr 127.0.0.1 "$U" version 5.6.7.8 appid 9 init online offline action 31 app_install 12 1 close 2000
wait_udp 4 app=9
for t in online offline; do check_eq "$(n_udp type="\"$t\"" app=9 ver='"5.6.7.8"')" 1 "$t datagram"; done
check_eq "$(n_udp type='"action"' event=31 app=9)" 1 "action datagram"
check_eq "$(n_udp type='"app_install"' target=12 kind=1 app=9)" 1 "app install datagram"

# --- HTTP results: 1 only for 2xx, within the time-out ----------------------------
drv "$L" post "http://127.0.0.1:$H/ok" body 1 post "http://127.0.0.1:$H/fail" body 1 \
    post "http://127.0.0.1:$H/missing" body 1 post "http://127.0.0.1:$R/ok" body 1 close 0
check_eq "$(grep -o '^post=[0-9]*' <<<"$OUT" | tr '\n' ' ')" "post=1 post=0 post=0 post=0 " "post results"
echo "figures: $(grep '^post=' <<<"$OUT" | tr '\n' ' ')"

# --- bad arguments are refused without a crash, nothing is sent ------------------
before="$(wc -l < "$S/udp.log")"
drv "$(lib bad)" init bad install 1 close 300
expect_out bad 'bad_post_any=0'
expect_out bad 'end=1'
check_eq "$(wc -l < "$S/udp.log")" "$before" "bad arguments set no address"

# --- only the recorded transport is loaded -----------------------------------------
for kind in tamper missing; do
  drv "$(lib "t_$kind" "$kind")" install_addr 127.0.0.1 "$U" appid 201 init install 1 close 500
  expect_out "$kind" 'init=0 .*'
  expect_out "$kind" 'end=1'
done
sleep 0.5
check_eq "$(n_udp app=201)" 0 "no datagram without the recorded transport"

finish
