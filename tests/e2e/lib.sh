# Shared helpers of the end-to-end test scripts. Source it; needs ZIN_BUILD and ZIN_SOURCE.
set -uo pipefail
: "${ZIN_BUILD:?}" "${ZIN_SOURCE:?}"
source "$ZIN_SOURCE/tests/wine/env.sh"
WR=(bash "$ZIN_SOURCE/tests/wine/wine-run.sh")
TB="$ZIN_BUILD/tests"          # build/tests, drive D:\tests in the prefix
FAILS=0

fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }
check_eq() { [[ "$1" == "$2" ]] || fail "$3: got '$1', want '$2'"; }
check_contains() { grep -qF -- "$2" "$1" || fail "$3: '$2' not in $1"; }
check_not_contains() { ! grep -qF -- "$2" "$1" || fail "$3: '$2' unexpectedly in $1"; }
finish() {
  if (( FAILS )); then echo "$FAILS check(s) failed" >&2; exit 1; fi
  echo "all checks passed"; exit 0
}
# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds; status 1 once
# SECONDS (whole, wall clock) have passed, however long each try takes.
wait_for() {
  local end=$(( ${EPOCHREALTIME//[!0-9]/} + $1 * 1000000 )); shift
  while :; do
    "$@" && return 0
    (( ${EPOCHREALTIME//[!0-9]/} < end )) || return 1
    sleep 0.1
  done
}

# A fresh folder for this test under build/tests/scratch; prints its unix path.
scratch() {
  local d="$TB/scratch/$1-$$"
  rm -rf "$d"; mkdir -p "$d"; echo "$d"
}
# map_drive DIR [SIZE]: maps DIR as a drive letter the prefix does not use yet,
# with a tmpfs of SIZE (e.g. 5m) mounted there first when given (needs root);
# sets DRIVE to the upper-case letter. unmap_drive undoes both (call it from
# the test's EXIT trap too). A test that maps letters holds the drive_letters lock.
map_drive() {
  DRIVE_DIR="$1"; DRIVE=""
  local l free=""
  for l in q r s t u v w x y; do
    [[ -e $WINEPREFIX/dosdevices/$l: || -L $WINEPREFIX/dosdevices/$l: ]] || { free=$l; break; }
  done
  [[ -n $free ]] || { fail "no free drive letter"; return 1; }
  mkdir -p "$DRIVE_DIR"
  if [[ -n ${2:-} ]] && ! mount -t tmpfs -o size="$2" tmpfs "$DRIVE_DIR"; then
    fail "cannot mount a $2 tmpfs at $DRIVE_DIR (the test needs root)"; return 1
  fi
  ln -s "$DRIVE_DIR" "$WINEPREFIX/dosdevices/$free:"
  DRIVE="${free^^}"
}
unmap_drive() {
  [[ -n ${DRIVE:-} ]] && rm -f "$WINEPREFIX/dosdevices/${DRIVE,,}:"
  [[ -n ${DRIVE_DIR:-} ]] && mountpoint -q "$DRIVE_DIR" && umount "$DRIVE_DIR"
  DRIVE=""; DRIVE_DIR=""
  return 0
}
# Unix path under the build folder -> D:\ path.
dos() { local p="${1#"$ZIN_BUILD"}"; p="${p//\//\\}"; echo "D:$p"; }
# Windows path on C: or D: -> unix path.
unix() {
  local p="$1" rest
  rest="${p:2}"; rest="${rest//\\//}"
  case "${p:0:2}" in
    [Cc]:) echo "$WINEPREFIX/drive_c$rest" ;;
    [Dd]:) echo "$ZIN_BUILD$rest" ;;
    *) echo "$p" ;;
  esac
}

# Starts a listener window; sets LISTENER_HWND and LISTENER_PID; messages go to $1.
start_listener() {
  rm -f "$1" "$1.hwnd"
  LISTENER_TITLE="$(dos "$1")"
  "${WR[@]}" "$TB/listener.exe" "$LISTENER_TITLE" "${2:-60}" &
  LISTENER_PID=$!
  for _ in $(seq 200); do [[ -s $1.hwnd ]] && break; sleep 0.05; done
  LISTENER_HWND="$(tr -d '\r\n' < "$1.hwnd" 2>/dev/null)"
  [[ -n $LISTENER_HWND ]] || fail "listener did not start"
}
stop_listener() {
  "${WR[@]}" "$TB/uidriver.exe" close ZinListener "$LISTENER_TITLE" >/dev/null 2>&1
  wait "$LISTENER_PID" 2>/dev/null
}
