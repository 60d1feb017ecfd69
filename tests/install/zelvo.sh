# Shared steps of the tests that install the demo product (source after lib.sh).
SETUP="$ZIN_BUILD/ZelvoSetup.exe"
PROGRAM_DIR='C:\Program Files (x86)\Zelvo'
PROGRAM_UNIX="$WINEPREFIX/drive_c/Program Files (x86)/Zelvo"
UKEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Zelvo'
RKEY_LM='HKLM\SOFTWARE\Zelvo'
RKEY_CU='HKCU\SOFTWARE\Zelvo'
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
PROGRAMS_UNIX="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Zelvo 看图"
DESKTOP_UNIX="$WINEPREFIX/drive_c/users/$(whoami)/Desktop"
NETSH_LOG="$WINEPREFIX/drive_c/windows/syswow64/netsh.exe.log"

# reg_value KEY NAME -> "TYPE DATA" from the 32-bit view ("" when missing)
# reg prints in the console's code page: the reading process alone gets the
# Chinese locale (936), so Chinese data survives in a prefix of another locale.
reg_query936() { LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 wine reg query "$@" 2>/dev/null | iconv -f GBK -t UTF-8; }
reg_value() {
  reg_query936 "$1" /v "$2" /reg:32 | tr -d '\r' \
    | awk -v n="$2" '{ if ($1 == n) { t = $2; $1 = ""; $2 = ""; sub(/^ +/, ""); print t " " $0 } }'
}
reg_value64() {
  reg_query936 "$1" /v "$2" /reg:64 | tr -d '\r' \
    | awk -v n="$2" '{ if ($1 == n) { t = $2; $1 = ""; $2 = ""; sub(/^ +/, ""); print t " " $0 } }'
}
reg_key_exists() { wine reg query "$1" /reg:"${2:-32}" >/dev/null 2>&1; }
# check_reg_values [LABEL] < lines "KEY|NAME|TYPE DATA": each value as reg_value gives it.
check_reg_values() {
  local key name want
  while IFS='|' read -r key name want; do
    check_eq "$(reg_value "$key" "$name")" "$want" "${1:+$1: }$key $name"
  done
}

# zelvo_unpack_failure LABEL SETUP ARGS...: a silent install that must end with
# the unpack failure message (answered OK), exit code 0 and neither of the
# product's keys written. Uses $S for the box text.
zelvo_unpack_failure() {
  local label="$1" setup="$2" box pid k
  shift 2
  box="$S/box-${label//[^A-Za-z0-9]/_}"
  "${WR[@]}" "$setup" "$@" &
  pid=$!
  "${WR[@]}" "$TB/uidriver.exe" box 'Zelvo 看图 - 安装' --from "$(basename "$setup")" --timeout 90 \
    --press OK --out "$(dos "$box")"
  check_eq "$?" 0 "$label: failure message shown"
  wait "$pid"
  check_eq "$?" 0 "$label: exit code"
  check_eq "$(cat "$box")" "释放文件时出现错误，安装程序将终止！" "$label: message text"
  for k in "$RKEY_LM" "$UKEY"; do ! reg_key_exists "$k" || fail "$label: $k written"; done
}

# Removes every trace of an earlier test install.
zelvo_clean() {
  "${WR[@]}" "$ZIN_BUILD/product/bin/ZelvoService.exe" --uninstall >/dev/null 2>&1
  for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do wine reg delete "$k" /f /reg:32 >/dev/null 2>&1; done
  wine reg delete "$RUN_KEY" /v Zelvo /f >/dev/null 2>&1
  for c in '{6C1B8E52-4D3A-4F0B-9E47-2A8D5C7F1B31}' '{8F2D4A61-3B7C-4E19-A5D2-6C0E9B4F7A52}' \
           '{A3E5C7B9-1D2F-4A6B-8C0E-4F6A8B2C9D73}'; do
    wine reg delete "HKCR\\CLSID\\$c" /f /reg:64 >/dev/null 2>&1
    wine reg delete "HKCR\\CLSID\\$c" /f /reg:32 >/dev/null 2>&1
  done
  rm -rf "$PROGRAM_UNIX" "$PROGRAMS_UNIX" "$DESKTOP_UNIX/Zelvo 看图.lnk" "$NETSH_LOG"
}

# A recording stand-in for netsh (Wine's own does not implement firewall rules).
# Wine's own goes back when the test finishes, so the stand-in never outlives
# the test in the shared prefix.
zelvo_netsh_standin() {
  local d f
  for d in syswow64 system32; do
    f="$WINEPREFIX/drive_c/windows/$d/netsh.exe"
    [[ -f $f.zin-wine ]] || cp -p "$f" "$f.zin-wine" || fail "cannot keep Wine's $d\\netsh.exe"
    cp "$TB/recorder.exe" "$f"
  done
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;netsh.exe=n"
}
zelvo_netsh_restore() {
  local d f
  for d in syswow64 system32; do
    f="$WINEPREFIX/drive_c/windows/$d/netsh.exe"
    [[ ! -f $f.zin-wine ]] || mv -f "$f.zin-wine" "$f" || fail "cannot put back Wine's $d\\netsh.exe"
  done
}
if ! declare -F _zelvo_finish >/dev/null; then
  eval "_zelvo_$(declare -f finish)"
  finish() { zelvo_netsh_restore; _zelvo_finish; }
fi

# Local statistics servers on the ports of the build's configuration.
stat_start() {
  STAT_OUT="$1"; rm -f "$STAT_OUT" "$STAT_OUT".*
  python3 "$ZIN_SOURCE/tests/servers/statserver.py" "$STAT_OUT" --seconds 170 &
  STAT_PID=$!
  wait_for 35 test -f "$STAT_OUT.ready" || fail "statistics server did not start"
}
# Stops the servers once all that reached them is recorded: a marker datagram
# and request queue behind everything sent earlier, so once both are in the
# file, so is the rest. The markers are taken out again.
stat_stop() {
  printf 'zin-flush' > "/dev/udp/127.0.0.1/${STAT_UDP_PORT:-8100}"
  curl -s -o /dev/null -m 20 "http://127.0.0.1:${STAT_HTTP_PORT:-8101}/zin-flush"
  wait_for 20 eval '[[ $(grep -c zin-flush "$STAT_OUT" 2>/dev/null) -ge 2 ]]' \
    || fail "statistics servers did not record the end markers"
  touch "$STAT_OUT.stop"; wait "$STAT_PID" 2>/dev/null
  sed -i '/zin-flush/d' "$STAT_OUT" 2>/dev/null
}

# report_kinds FILE -> the "kind" of every install datagram, space separated
report_kinds() {
  python3 - "$1" <<'PY'
import json, sys
kinds = []
for line in open(sys.argv[1], encoding="utf-8"):
    e = json.loads(line)
    if e.get("kind") == "udp":
        body = json.loads(e["body"])
        if body.get("type") == "install":
            kinds.append(str(body.get("kind")))
print(" ".join(kinds))
PY
}
