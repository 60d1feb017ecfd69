# A test session: Xvfb, fresh sandboxed prefixes and persistent wineservers.
# Source it, then call zin_session_start / zin_session_stop. Needs ZIN_BUILD.
_zin_wine_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ZIN_DISPLAY="${ZIN_DISPLAY:-:99}"
export ZIN_DISPLAY

zin_session_start() {
  local d="${ZIN_DISPLAY#:}"
  if [[ ! -e /tmp/.X11-unix/X$d ]]; then
    Xvfb "$ZIN_DISPLAY" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    echo $! > "$ZIN_BUILD/.xvfb.pid"
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$d ]] && break; sleep 0.1; done
  fi
  local kind pids=()
  for kind in null x11 stock; do
    DISPLAY="$ZIN_DISPLAY" bash "$_zin_wine_dir/mkprefix.sh" "$ZIN_BUILD" "$kind" &
    pids+=($!)
  done
  local p
  for p in "${pids[@]}"; do wait "$p" || return 1; done
  for kind in null x11 stock; do
    ( export ZIN_PREFIX_KIND=$kind; source "$_zin_wine_dir/env.sh"
      wineserver -p && wine cmd /c exit >/dev/null 2>&1 ) || return 1
  done
}

zin_session_stop() {
  local kind
  for kind in null x11 stock; do
    ( export ZIN_PREFIX_KIND=$kind; source "$_zin_wine_dir/env.sh"; wineserver -k 2>/dev/null )
  done
  if [[ -f $ZIN_BUILD/.xvfb.pid ]]; then
    kill "$(cat "$ZIN_BUILD/.xvfb.pid")" 2>/dev/null
    rm -f "$ZIN_BUILD/.xvfb.pid"
  fi
  return 0
}
