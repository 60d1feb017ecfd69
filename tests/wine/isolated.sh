#!/usr/bin/env bash
# Runs one test script on an X screen and a Wine prefix of its own:
#   isolated.sh SCRIPT [ARGS...]        (ZIN_BUILD, ZIN_PREFIX_KIND x11|stock)
# The screen is a fresh Xvfb that picks a free display number itself
# (-displayfd), so two tests, or two runs on one machine, never share one. The
# prefix is a copy of the session's prefix of that kind with a wineserver of
# its own: one wineserver serves one desktop, whose desktop process lives on
# the display of the first window, so a shared prefix would tie every test's
# windows, boxes and tray to one test's screen. Both go when the test ends; an
# X server that died under the test fails it.
# The copy is an overlay over the session's prefix in a mount namespace of the
# test's own where the system allows one (root): a full copy per window test
# would take over a gigabyte of disk each; elsewhere it is a full copy.
set -uo pipefail
if [[ -z ${ZIN_ISOLATED_NS:-} ]] && unshare -m true 2>/dev/null; then
  exec unshare -m env ZIN_ISOLATED_NS=1 bash "${BASH_SOURCE[0]}" "$@"
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${ZIN_BUILD:?ZIN_BUILD must name the build folder}"
kind="${ZIN_PREFIX_KIND:?ZIN_PREFIX_KIND must be x11 or stock}"
err() { echo "FAIL: isolated: $*" >&2; }
src="$ZIN_BUILD/wine/$kind"
[[ -f $src/system.reg ]] || { err "prefix $src missing; run tools/test.sh"; exit 1; }

name="$(basename "$1" .sh)"
(( $# > 1 )) && name+="-$(basename "$2")"
name="${name//[^A-Za-z0-9_.-]/_}"
work="$ZIN_BUILD/wine/tmp/$name-$$"
xpid=""
overlay=0
cleanup() {
  if [[ -d $work ]]; then
    WINEPREFIX="$work" wineserver -k 2>/dev/null
    WINEPREFIX="$work" wineserver -w 2>/dev/null
  fi
  [[ -n $xpid ]] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  (( overlay )) && { umount "$work" 2>/dev/null || umount -l "$work" 2>/dev/null; }
  rm -rf "$work" "$work.upper" "$work.ovl" "$work.display" "$work.log" "$work.xlog"
}
trap cleanup EXIT
trap '[[ -f $work.log ]] && cat "$work.log"; exit 143' TERM INT

mkdir -p "$ZIN_BUILD/wine/tmp"
rm -rf "$work" "$work.upper" "$work.ovl"
if [[ ${ZIN_ISOLATED_NS:-} == 1 ]] && mkdir -p "$work" "$work.upper" "$work.ovl" &&
   mount -t overlay overlay -o "lowerdir=$src,upperdir=$work.upper,workdir=$work.ovl" "$work" 2>/dev/null; then
  overlay=1
else
  rm -rf "$work" "$work.upper" "$work.ovl"
  cp -a "$src" "$work" || { err "cannot copy $src"; exit 1; }
fi

: > "$work.display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work.display" </dev/null >"$work.xlog" 2>&1 &
xpid=$!
n=""
for _ in $(seq 300); do
  n="$(tr -dc 0-9 < "$work.display")"
  [[ -n $n ]] && break
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.1
done
# What the X server said, for a test that failed (refused clients, a crash).
xlog() { [[ -s $work.xlog ]] && { echo "--- Xvfb ${ZIN_DISPLAY:-} said:"; tail -n 20 "$work.xlog"; }; }
[[ -n $n ]] || { err "Xvfb did not start"; xlog; exit 1; }
export ZIN_DISPLAY=":$n" WINEPREFIX="$work"
timeout 20 xdpyinfo -display "$ZIN_DISPLAY" >/dev/null 2>&1 || { err "Xvfb $ZIN_DISPLAY does not answer"; xlog; exit 1; }

# A wineserver that outlives each program by a while (and ends by itself should
# this script be killed), so the test's many short Wine starts stay cheap.
( source "$here/env.sh"; wineserver -p30 </dev/null >/dev/null 2>&1 && wine cmd /c exit >/dev/null 2>&1 ) ||
  { err "wineserver for $work did not start"; exit 1; }

# The test's output goes through a file: Wine's desktop process inherits the
# output of whichever program opened the prefix's first window and may outlive
# the test, which kept CTest waiting on an open pipe after the test had ended.
# The test gets its time-out less 20 s (ZIN_TEST_TIMEOUT, from CTest's
# settings): a test that stays past it is ended here, so that its output and
# the programs it still waited for are shown instead of nothing.
: > "$work.log"
bash "$@" >> "$work.log" 2>&1 &
tpid=$!
limit=$(( ${ZIN_TEST_TIMEOUT:-0} - 20 ))
(( limit >= 30 )) || limit=0
while (( limit )) && (( SECONDS < limit )) && kill -0 "$tpid" 2>/dev/null; do sleep 0.5; done
if kill -0 "$tpid" 2>/dev/null && (( limit )); then
  {
    echo "FAIL: isolated: the test did not end within $limit s; still running:"
    ps --ppid "$tpid" -o pid=,etimes=,args= 2>/dev/null | sed 's/^/  /'
    for e in /proc/[0-9]*/environ; do
      { tr '\0' '\n' < "$e"; } 2>/dev/null | grep -qxF "WINEPREFIX=$work" || continue
      p="${e#/proc/}"; p="${p%/environ}"
      echo "  $p $(ps -o etimes= -p "$p" 2>/dev/null) $({ tr '\0' ' ' < "/proc/$p/cmdline"; } 2>/dev/null)"
    done
  } >> "$work.log"
  WINEPREFIX="$work" wineserver -k 2>/dev/null
  pkill -P "$tpid" 2>/dev/null
  kill "$tpid" 2>/dev/null
  wait "$tpid" 2>/dev/null
  rc=1
else
  wait "$tpid"
  rc=$?
fi
cat "$work.log"
if ! kill -0 "$xpid" 2>/dev/null || ! timeout 20 xdpyinfo -display "$ZIN_DISPLAY" >/dev/null 2>&1; then
  err "the X server $ZIN_DISPLAY of this test ended during the test (or stopped answering)"
  rc=1
fi
(( rc == 0 )) || xlog
exit $rc
