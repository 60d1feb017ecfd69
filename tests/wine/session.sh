# A test session: Xvfb, fresh sandboxed prefixes and persistent wineservers.
# Source it, then call zin_session_start, zin_session_check (after the tests)
# and zin_session_stop. Needs ZIN_BUILD.
# The session's X server serves prefix creation and tests without a screen of
# their own (window tests get theirs from isolated.sh). With ZIN_DISPLAY unset
# it picks a free display number itself; a ZIN_DISPLAY that already has a
# server is used once it answers.
_zin_wine_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Starts Xvfb on ${ZIN_DISPLAY:-a free number}; sets ZIN_DISPLAY and _zin_xvfb.
_zin_start_xvfb() {
  _zin_xvfb=""
  if [[ -n ${ZIN_DISPLAY:-} ]] && xdpyinfo -display "$ZIN_DISPLAY" >/dev/null 2>&1; then
    return 0
  fi
  local f="$ZIN_BUILD/.xvfb.display" n="" args=(-displayfd 3)
  [[ -n ${ZIN_DISPLAY:-} ]] && args=("$ZIN_DISPLAY" -displayfd 3)
  : > "$f"
  Xvfb "${args[@]}" -screen 0 1024x768x24 -nolisten tcp 3>"$f" </dev/null >/dev/null 2>&1 &
  _zin_xvfb=$!
  for _ in $(seq 300); do
    n="$(tr -dc 0-9 < "$f")"
    [[ -n $n ]] && break
    kill -0 "$_zin_xvfb" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$f"
  if [[ -z $n ]]; then
    echo "session: Xvfb ${ZIN_DISPLAY:-} did not start (display taken?)" >&2
    _zin_xvfb=""
    return 1
  fi
  ZIN_DISPLAY=":$n"
  echo "$_zin_xvfb" > "$ZIN_BUILD/.xvfb.pid"
}

zin_session_start() {
  # Prefix copies of window tests that were killed before they could clean up.
  rm -rf "$ZIN_BUILD/wine/tmp"
  # Kept across runs by earlier versions of the window tests.
  rm -rf "$ZIN_BUILD/wine/window-dpi"
  _zin_start_xvfb || return 1
  export ZIN_DISPLAY
  echo "session: X display $ZIN_DISPLAY"
  local kind pids=()
  for kind in null x11 stock; do
    DISPLAY="$ZIN_DISPLAY" bash "$_zin_wine_dir/mkprefix.sh" "$ZIN_BUILD" "$kind" &
    pids+=($!)
  done
  local p rc=0
  for p in "${pids[@]}"; do wait "$p" || rc=1; done
  (( rc == 0 )) || return 1
  # Prefixes that tests make for themselves once per session compare this.
  echo "$(date +%s%N)-$$" > "$ZIN_BUILD/wine/session.id"
  for kind in null x11 stock; do
    ( export ZIN_PREFIX_KIND=$kind; source "$_zin_wine_dir/env.sh"
      wineserver -p && wine cmd /c exit >/dev/null 2>&1 ) || return 1
  done
  _zin_keep_desktop || return 1
}

# Wine's desktop process starts with the first window of a prefix and inherits
# that program's output, so CTest would wait on the pipe of whichever test
# started it until the shared prefix goes idle. A window kept open for the
# whole session starts it first, with no output of any test.
_zin_keep_desktop() {
  local f="$ZIN_BUILD/wine/keeper-null.txt"
  rm -f "$f" "$f.hwnd"
  ( export ZIN_PREFIX_KIND=null; source "$_zin_wine_dir/env.sh"
    wine "$ZIN_BUILD/tests/listener.exe" 'D:\wine\keeper-null.txt' 86400 </dev/null >/dev/null 2>&1 & )
  for _ in $(seq 300); do [[ -s $f.hwnd ]] && return 0; sleep 0.1; done
  echo "session: the keeper window of the null prefix did not start" >&2
  return 1
}

# Fails when the session's X server went away under the tests. One that lives
# but does not answer is reported only: the window tests have their own.
zin_session_check() {
  if [[ -n ${_zin_xvfb:-} ]] && ! kill -0 "$_zin_xvfb" 2>/dev/null; then
    echo "session: the X server $ZIN_DISPLAY ended during the tests" >&2
    return 1
  fi
  if ! timeout 20 xdpyinfo -display "$ZIN_DISPLAY" >/dev/null 2>&1; then
    if [[ -z ${_zin_xvfb:-} ]]; then
      echo "session: the X server $ZIN_DISPLAY ended during the tests" >&2
      return 1
    fi
    echo "session: warning: the X server $ZIN_DISPLAY does not answer" >&2
  fi
  return 0
}

zin_session_stop() {
  local kind p
  for kind in null x11 stock; do
    ( export ZIN_PREFIX_KIND=$kind; source "$_zin_wine_dir/env.sh"; wineserver -k 2>/dev/null )
  done
  # The servers of prefixes the tests made for themselves.
  for p in "$ZIN_BUILD"/wine/*/ "$ZIN_BUILD"/wine/tmp/*/; do
    [[ -f $p/system.reg ]] && WINEPREFIX="${p%/}" wineserver -k 2>/dev/null
  done
  if [[ -n ${_zin_xvfb:-} ]]; then
    kill "$_zin_xvfb" 2>/dev/null
    wait "$_zin_xvfb" 2>/dev/null
    rm -f "$ZIN_BUILD/.xvfb.pid"
  fi
  rm -rf "$ZIN_BUILD/wine/tmp"
  # The next session makes every prefix afresh, so they only take disk (over a
  # gigabyte each) once the run is over; ZIN_KEEP_PREFIXES=1 keeps them to look into.
  if [[ ${ZIN_KEEP_PREFIXES:-0} != 1 ]]; then
    for p in null x11 stock harden; do rm -rf "$ZIN_BUILD/wine/$p"; done
    rm -f "$ZIN_BUILD/wine/session.id"
  fi
  return 0
}
