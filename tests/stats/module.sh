#!/usr/bin/env bash
# The statistics module against the recording stand-in library: call order and
# arguments, union id rule, version, app id, missing or foreign library,
# discarded reports.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch stats_module)"

# run_host <case> <host exe> <library file or -> [stathost args...]
# Copies the host (and the library as qmstat.dll) into a fresh folder, runs it;
# OUT holds its output, CALLS the library's record (empty when none).
run_host() {
  local name="$1" exe="$2" lib="$3"; shift 3
  D="$S/$name"; mkdir -p "$D"
  cp "$TB/$exe.exe" "$D/"
  [[ $lib == - ]] || cp "$lib" "$D/qmstat.dll"
  OUT="$(timeout 60 "${WR[@]}" "$(dos "$D")\\$exe.exe" --key "Software\\ZinTest\\Stats\\$name" "$@" < /dev/null | tr -d '\r')"
  CALLS="$(cat "$D/statcalls.txt" 2>/dev/null)"
}
expect_out() { grep -qxF -- "$2" <<<"$OUT" || fail "$1: '$2' not in output: $(tr '\n' ' ' <<<"$OUT")"; }
DOUBLE="$TB/statdouble.dll"

# --- exact call order and arguments of Init, ReportEvent and Uninit ---------
run_host order stathost "$DOUBLE" --appid 419 --host stat.zelvo.test --reg-dword 100 \
  --report 25104 --report 25106 --wait-reports --report-after-uninit 7
check_eq "$CALLS" "stat_appid 163
stat_unionid 100
stat_version_ex 2 0 0 16
stat_dispatch_addr stat.zelvo.test 8700 thread=main
stat_init thread=main
stat_mutilaction [25104] 1 256 thread=worker com=1
stat_mutilaction [25106] 1 256 thread=worker com=1
stat_offline thread=main
stat_close 200 thread=main" "order: calls"
for l in stopped_before=1 init=1 stopped_after_init=0 reports=done stopped_after_uninit=1 \
         loaded_after_uninit=0 end=1; do
  expect_out order "$l"
done

# --- union id: the 4003 rule --------------------------------------------------
while read -r name reg want; do
  reg="${reg/=/ }"; [[ $reg == - ]] && reg=""
  # shellcheck disable=SC2086
  run_host "union_$name" stathost "$DOUBLE" $reg
  check_eq "$(sed -n 2p <<<"$CALLS")" "stat_unionid $want" "union id $name"
done <<'CASES'
v99      --reg-dword=99       4003
v100     --reg-dword=100      100
v4711    --reg-dword=4711     4711
none     --reg-none           4003
nokey    -                    4003
qword    --reg-qword=100      4003
negative --reg-dword=4294967295 4003
CASES

# --- app id: low 8 bits; stat_init's result is Init's --------------------------
run_host appid stathost "$DOUBLE" --appid 163
check_eq "$(sed -n 1p <<<"$CALLS")" "stat_appid 163" "app id 163"
STATDOUBLE_INIT=0 run_host init_false stathost "$DOUBLE" --appid 256
check_eq "$(sed -n 1p <<<"$CALLS")" "stat_appid 0" "app id 256"
expect_out init_false "init=0"
STATDOUBLE_INIT=256 run_host init_lowbyte stathost "$DOUBLE"
expect_out init_lowbyte "init=0"

# --- version: the executable's product version, or 1.0.0.1 ------------------------
run_host nover stathost_nover "$DOUBLE"
check_eq "$(sed -n 3p <<<"$CALLS")" "stat_version_ex 1 0 0 1" "no version resource"

# --- dispatch host in the ANSI code page (936) ------------------------------------
run_host ansi stathost "$DOUBLE" --host "统计.测试"
got="$(sed -n 4p "$D/statcalls.txt" | iconv -f GBK -t UTF-8 2>/dev/null)"
check_eq "$got" "stat_dispatch_addr 统计.测试 8700 thread=main" "dispatch host as ANSI"

# --- no library, a foreign file of that name, no recorded hash -------------------
head -c 100 /dev/urandom > "$S/garbage.dll"
cp "$DOUBLE" "$S/appended.dll"; printf 'x' >> "$S/appended.dll"
# The appended copy is a loadable DLL: only its hash keeps it out.
mkdir -p "$S/probe"; cp "$S/appended.dll" "$S/probe/qmstat.dll"
probe="$(timeout 60 "${WR[@]}" "$TB/qmstatdrv.exe" "$(dos "$S/probe")\\qmstat.dll" < /dev/null | tr -d '\r')"
grep -qx "load=1" <<<"$probe" || fail "appended copy does not load: $probe"
while read -r name exe lib; do
  [[ $lib == - ]] || lib="$S/$lib"
  [[ $lib == "$S/double" ]] && lib="$DOUBLE"
  run_host "$name" "$exe" "$lib" --report 25104 --report 25106 --wait-reports
  expect_out "$name" "init=0"
  expect_out "$name" "reports=done"
  expect_out "$name" "loaded_after_uninit=0"
  expect_out "$name" "end=1"
  check_eq "$CALLS" "" "$name: library calls"
done <<'CASES'
nolib     stathost        -
garbage   stathost        garbage.dll
appended  stathost        appended.dll
nohash    stathost_nohash double
CASES

# --- a report posted while one runs waits for it; both arrive in order ------------
STATDOUBLE_DELAY_MS=400 run_host queued stathost "$DOUBLE" --report 25104 --report 25106 --wait-reports
check_eq "$(grep -c '^stat_mutilaction' <<<"$CALLS")" 2 "queued: both reports"
check_eq "$(grep '^stat_mutilaction' <<<"$CALLS" | cut -d' ' -f2 | tr '\n' ' ')" "[25104] [25106] " "queued: order"

# --- closing while a report runs: it finishes, the queued one is discarded --------
STATDOUBLE_DELAY_MS=1500 run_host discard stathost "$DOUBLE" --report 25104 --report 25106 --wait-inflight
expect_out discard "inflight=1"
check_eq "$(sed -n '6,$p' <<<"$CALLS")" "stat_mutilaction [25104] 1 256 thread=worker com=1
stat_offline thread=main
stat_close 200 thread=main" "discard: calls after stat_init"

finish
