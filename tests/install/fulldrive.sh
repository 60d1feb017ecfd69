#!/usr/bin/env bash
# A silent install into a folder on a 5 MB drive (a tmpfs mapped as a drive
# letter) that the payload does not fit: the unpack failure message, exit code
# 0, and nothing that passes as installed: no uninstall entry, no data files
# for the uninstaller, no partial Uninstall.exe, no del_reboot at the drive's
# root. Needs root for the mount; unmounted in all cases.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch install_fulldrive)"
zelvo_clean
small="$S/small"
cleanup() { unmap_drive; zelvo_clean; }
trap cleanup EXIT
if map_drive "$small" 5m; then
  L="$DRIVE"
  zelvo_unpack_failure "full drive" "$TB/install/SmallNeedSetup.exe" "/path:$L:\\Zelvo" /InstallSlience true
  [[ ! -e $small/Zelvo/Uninst.dar0 && ! -e $small/Zelvo/Uninst.dar1 ]] || fail "uninstaller data files written"
  [[ ! -e $small/del_reboot ]] || fail "del_reboot made at the drive's root"
  # Whatever was written is whole: a file of the install folder is the payload's.
  while IFS= read -r f; do
    cmp -s "$small/Zelvo/$f" "$ZIN_BUILD/product/payload/$f" || fail "partial file left: $f"
  done < <(cd "$small/Zelvo" 2>/dev/null && find . -type f)
  echo "on the full drive: $(cd "$small/Zelvo" 2>/dev/null && find . -type f | tr '\n' ' ')"
fi
cleanup
trap - EXIT
finish
