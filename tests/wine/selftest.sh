#!/usr/bin/env bash
# The harness keeps tests apart: window tests get distinct X screens and
# prefix copies that go afterwards, a dead X server fails its test, the test's
# own exit code comes through; the UI driver leaves alone a box that another
# process shows, however its title matches.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch harness)"
ISO="$ZIN_SOURCE/tests/wine/isolated.sh"

# --- isolated.sh ----------------------------------------------------------------
cat > "$S/probe.sh" <<'PROBE'
xdpyinfo -display "$ZIN_DISPLAY" >/dev/null 2>&1 || exit 7
[[ -f $WINEPREFIX/system.reg ]] || exit 8
echo "$ZIN_DISPLAY $WINEPREFIX" > "$1"
# Stay until both runs are up, so that they overlap.
touch "$1.up"
for _ in $(seq 300); do [[ -e $2.up ]] && exit 0; sleep 0.1; done
exit 9
PROBE
printf 'kill "$(pgrep -P "$PPID" -x Xvfb)"; exit 0\n' > "$S/killx.sh"
printf 'exit 3\n' > "$S/exit3.sh"

ZIN_PREFIX_KIND=x11 bash "$ISO" "$S/probe.sh" "$S/a" "$S/b" > "$S/a.log" 2>&1 &
pa=$!
ZIN_PREFIX_KIND=stock bash "$ISO" "$S/probe.sh" "$S/b" "$S/a" > "$S/b.log" 2>&1 &
pb=$!
wait "$pa"; check_eq "$?" 0 "first isolated run"
wait "$pb"; check_eq "$?" 0 "second isolated run"
read -r da pa_ < "$S/a" 2>/dev/null
read -r db pb_ < "$S/b" 2>/dev/null
[[ -n ${da:-} && -n ${db:-} && $da != "$db" ]] || fail "two overlapping runs share a display ('${da:-}' '${db:-}')"
[[ -n ${pa_:-} && -n ${pb_:-} && $pa_ != "$pb_" ]] || fail "two overlapping runs share a prefix"
for p in "${pa_:-}" "${pb_:-}"; do
  [[ $p == "$ZIN_BUILD/wine/tmp/"* ]] || fail "prefix '$p' is not a copy of its own"
  [[ -n $p && ! -e $p ]] || fail "prefix copy $p left behind"
done

ZIN_PREFIX_KIND=x11 bash "$ISO" "$S/killx.sh" > "$S/kill.log" 2>&1
check_eq "$?" 1 "a test whose X server died fails"
check_contains "$S/kill.log" "ended during the test" "dead X server named"
ZIN_PREFIX_KIND=x11 bash "$ISO" "$S/exit3.sh" > /dev/null 2>&1
check_eq "$?" 3 "the test's exit code"

# --- uidriver box --from -----------------------------------------------------------
cp "$ZIN_SOURCE/tests/system/msgbox.lua" "$S/"
mkdir -p "$S/other"
title="harness $$"
"${WR[@]}" "$TB/luahost.exe" "$(dos "$S")\\msgbox.lua" two "shown" "$title" > "$S/host.out" 2>/dev/null &
host=$!
"${WR[@]}" "$TB/uidriver.exe" box "$title" --from "$(dos "$S")" --timeout 30 >/dev/null 2>&1 ||
  fail "box of the host not seen"
"${WR[@]}" "$TB/uidriver.exe" box "$title" --from "$(dos "$S/other")" --timeout 2 --press OK >/dev/null 2>&1 &&
  fail "a box of another process was answered"
"${WR[@]}" "$TB/uidriver.exe" box "$title" --from "$(dos "$S")" --timeout 30 --press OK >/dev/null 2>&1 ||
  fail "box of the host not answered after the other driver gave up"
wait "$host"
check_eq "$(tr -d '\r' < "$S/host.out")" 1 "the host's box answered OK"
finish
