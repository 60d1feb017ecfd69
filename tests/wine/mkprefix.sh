#!/usr/bin/env bash
# Creates a sandboxed test prefix inside the build folder:
#   mkprefix.sh BUILD_DIR null|x11|stock [NAME]     (the prefix is BUILD_DIR/wine/NAME, NAME defaults to the kind)
# No drive maps /, drive D: is the build folder, the profile folders are real
# folders (not links into $HOME), winemenubuilder is off, Chinese locale and
# the Chinese font replacement are set; "null" selects Wine's null graphics driver.
# "stock" keeps what a fresh wineboot gives (default locale, no font replacement)
# and only sandboxes the prefix.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ZIN_BUILD="$(cd "$1" && pwd)"
export ZIN_PREFIX_KIND="$2"
source "$here/env.sh"
unset WINEPREFIX
export WINEPREFIX="$ZIN_BUILD/wine/${3:-$ZIN_PREFIX_KIND}"
# A first boot that left no profile folders (seen once with a second suite
# starting on the machine) is tried again on a fresh folder; its output is
# shown when the second try fails too.
boot_log="$ZIN_BUILD/wine/${3:-$ZIN_PREFIX_KIND}.boot.log"
for try in 1 2; do
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >"$boot_log" 2>&1 || true
  wineserver -w
  [[ -d $WINEPREFIX/drive_c/users && -f $WINEPREFIX/system.reg ]] && break
  echo "mkprefix: the boot of $WINEPREFIX made no profile folders (try $try)" >&2
  (( try == 2 )) && { tail -n 30 "$boot_log" >&2; exit 1; }
done
rm -f "$boot_log"
# Sandbox: no drive for the whole file system; D: is the build folder only.
rm -f "$WINEPREFIX/dosdevices/z:" "$WINEPREFIX/dosdevices/d:"
ln -s "$ZIN_BUILD" "$WINEPREFIX/dosdevices/d:"
find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type l | while read -r l; do
  rm -f "$l"; mkdir -p "$l"
done
reg() { wine reg "$@" >/dev/null 2>&1; }
[[ $ZIN_PREFIX_KIND == stock ]] || for face in "SimSun" "Microsoft YaHei" "微软雅黑" "宋体" "Tahoma" "MS Shell Dlg"; do
  reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "WenQuanYi Micro Hei" /f
done
# A crashing program ends at once instead of waiting in the automatic debugger.
for k in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
         'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'; do
  wine reg delete "$k" /v Debugger /f >/dev/null 2>&1 || true
done
if [[ $ZIN_PREFIX_KIND == null ]]; then
  reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f
fi
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
echo "prefix ready: $WINEPREFIX"
