# Helpers of the window tests. Source after tests/e2e/lib.sh.
EXE="$TB/window/fx_win.exe"
WT() { "${WR[@]}" "$TB/wintool.exe" "$@" | tr -d '\r'; }
UI() { "${WR[@]}" "$TB/uidriver.exe" "$@"; }
# A dump that fails (no window, no accessibility tree) is a failure, never an
# empty window. Dumps mostly run inside $(...), where fail() would count in the
# subshell only, so they are noted in a file that finish counts.
DUMP_FAILED="$TB/scratch/wlib-dumps-$$"
mkdir -p "$TB/scratch"; rm -f "$DUMP_FAILED"
dump() {
  local out
  if out="$(WT dump CDlgInstall)" || out="$(WT dump CDlgInstall)"; then
    printf '%s\n' "$out"
    return 0
  fi
  echo "control dump of CDlgInstall failed" >&2
  echo "dump CDlgInstall" >> "$DUMP_FAILED"
  return 1
}
eval "_lib_$(declare -f finish)"
finish() {
  [[ -s $DUMP_FAILED ]] && fail "$(wc -l < "$DUMP_FAILED") control dump(s) of CDlgInstall failed"
  rm -f "$DUMP_FAILED"
  _lib_finish
}
# field NAME COLUMN: 2 text, 4 state (hex), 5 value, 6 x,y,w,h
field() { dump | awk -F'\t' -v n="$1" -v f="$2" '$1 == n { print $f; exit }'; }
# has_state NAME MASK: a control that is not there is a failure, not a state
# without the bits (so "! has_state" and "visible" cannot pass on it).
has_state() {
  local s
  s="$(field "$1" 4)" || return 1
  [[ -n $s ]] || { fail "no control $1 in CDlgInstall"; return 1; }
  (( (0x$s & $2) != 0 ))
}
visible() { ! has_state "$1" 0x8000; }
click() { WT click CDlgInstall "$1" || fail "no control $1 to click"; }
# Starts the fixture installer in the background (environment from the caller);
# the exit code goes to $1.rc.
start_installer() {
  local rc="$1"; shift
  rm -f "$rc" "$rc.wine"
  # Wine's error lines of the installer's process are kept, shown if no window comes.
  ZIN_WINEDEBUG=-all,err+all "${WR[@]}" "$TB/runrc.exe" "$(dos "$rc")" "$(dos "${INSTALLER:-$EXE}")" "$@" 2>"$rc.wine" &
  INST_PID=$!
  # Boxes count only when they come from this run (runrc's command line).
  INST_FROM="$(dos "$rc")"
  # 60 s: the first window of a prefix also starts its desktop process, which
  # took over 30 s on a loaded two-core machine.
  if ! UI wait CDlgInstall --timeout 60; then
    # What the screen shows then, and whether the installer is still there.
    /usr/bin/import -window root "$rc-screen.png" 2>/dev/null
    fail "installer window did not appear (installer $( [[ -s $rc ]] && echo "ended with $(tr -d '\r\n' < "$rc")" || echo "still running"); screen: $rc-screen.png)"
    [[ -s $rc.wine ]] && { echo "Wine's errors of the installer (last 40 lines):"; tail -40 "$rc.wine"; } >&2
  fi
  # The layout is attached and painted before the first check.
  wait_for 10 eval '[[ -n "$(field EditInstallPath 1)" ]]' || fail "installer window has no layout"
}
wait_gone() {
  if UI gone CDlgInstall --timeout "${1:-30}"; then
    # The process ends after its window, within a bound (a hang there is a fault).
    wait_for 30 eval '! kill -0 "$INST_PID" 2>/dev/null' ||
      { fail "installer still running 30 s after its window closed"; kill "$INST_PID" 2>/dev/null; }
    wait "$INST_PID" 2>/dev/null
  else
    # Waiting on an installer that stays would end the test at its time-out
    # with nothing said; the prefix's server ends it with the test.
    fail "installer window did not close"
    kill "$INST_PID" 2>/dev/null
  fi
}
# box TITLE OUT BUTTON: answers a message box and keeps its text.
box() { UI box "$1" --from "${INST_FROM:-}" --timeout 15 --press "$3" --out "$2" || fail "no box titled $1"; }
