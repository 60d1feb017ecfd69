# Shared steps of the hardening tests (source after setting nothing; needs
# ZIN_BUILD and ZIN_SOURCE). They run in a throwaway prefix of their own,
# $ZIN_BUILD/wine/${HARDEN_PREFIX:-harden}, so that a fault cannot damage the
# shared test prefixes. It is made afresh once per test session (and at every
# use outside one), so what one run leaves behind never reaches the next.
export ZIN_PREFIX_KIND=null
export WINEPREFIX="$ZIN_BUILD/wine/${HARDEN_PREFIX:-harden}"
source "$ZIN_SOURCE/tests/e2e/lib.sh"
SNAP=(python3 "$ZIN_SOURCE/tests/harden/snapshot.py")

harden_prefix() {
  local session="" ready="$WINEPREFIX/.harden-session"
  [[ -s $ZIN_BUILD/wine/session.id ]] && session="$(cat "$ZIN_BUILD/wine/session.id")"
  if [[ -z $session || ! -f $WINEPREFIX/system.reg || "$(cat "$ready" 2>/dev/null)" != "$session" ]]; then
    bash "$ZIN_SOURCE/tests/wine/mkprefix.sh" "$ZIN_BUILD" null "${HARDEN_PREFIX:-harden}" >/dev/null \
      || { echo "cannot make the prefix" >&2; exit 1; }
    echo "$session" > "$ready"
  fi
  wineserver -p30 2>/dev/null
  wine cmd /c exit >/dev/null 2>&1
}
# Ends the prefix's processes and saves its registry to disk.
harden_stop() { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; }
# snapshot NAME: the state of drive_c (outside EXCLUDE...) and of the registry.
harden_snapshot() {
  local out="$1"; shift
  harden_stop
  # Wine rewrites its device keys at every start.
  "${SNAP[@]}" take "$WINEPREFIX" "$out" "$@" --exclude-key 'currentcontrolset\\control\\class\\' \
    --exclude-key 'currentcontrolset\\enum\\'

  wineserver -p30 2>/dev/null
  wine cmd /c exit >/dev/null 2>&1
}
