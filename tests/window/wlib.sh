# Helpers of the window tests. Source after tests/e2e/lib.sh.
EXE="$TB/window/fx_win.exe"
WT() { "${WR[@]}" "$TB/wintool.exe" "$@" | tr -d '\r'; }
UI() { "${WR[@]}" "$TB/uidriver.exe" "$@"; }
dump() { WT dump CDlgInstall; }
# field NAME COLUMN: 2 text, 4 state (hex), 5 value, 6 x,y,w,h
field() { dump | awk -F'\t' -v n="$1" -v f="$2" '$1 == n { print $f; exit }'; }
has_state() { local s; s="$(field "$1" 4)"; [[ -n $s ]] && (( (0x$s & $2) != 0 )); }
visible() { ! has_state "$1" 0x8000; }
click() { WT click CDlgInstall "$1" || fail "no control $1 to click"; }
# Starts the fixture installer in the background (environment from the caller);
# the exit code goes to $1.rc.
start_installer() {
  local rc="$1"; shift
  rm -f "$rc"
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$rc")" "$(dos "${INSTALLER:-$EXE}")" "$@" &
  INST_PID=$!
  UI wait CDlgInstall --timeout 30 || fail "installer window did not appear"
  # The layout is attached and painted before the first check.
  for _ in $(seq 50); do [[ -n "$(field EditInstallPath 1)" ]] && break; sleep 0.1; done
}
wait_gone() {
  UI gone CDlgInstall --timeout "${1:-30}" || fail "installer window did not close"
  wait "$INST_PID" 2>/dev/null
}
# box TITLE OUT BUTTON: answers a message box and keeps its text.
box() { UI box "$1" --timeout 15 --press "$3" --out "$2" || fail "no box titled $1"; }
wait_for() {  # wait_for SECONDS COMMAND...: until COMMAND succeeds
  local n=$(( $1 * 10 )); shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
