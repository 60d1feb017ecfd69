#!/usr/bin/env bash
# Packages a product into an installer executable.
#
#   tools/package.sh --payload DIR --config global_var.lua --out Setup.exe
#                    [--install instscript.lua] [--uninstall uninstscript.lua]
#                    [--skin skin.zip] [--icon app.ico] [--version a.b.c.d]
#                    [--stat-host HOST] [--product-key 'SOFTWARE\Name'] [--stat-lib-sha256 HEX]
#
# Without --install/--uninstall/--skin/--icon the shipped scripts and skin are used.
# The build happens in $ZIN_PACKAGE_BUILD (default: build-package in the repository).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZIN_PACKAGE_BUILD:-$root/build-package}"
declare -A v=([PAYLOAD]="" [CONFIG]="" [INSTALL]="$root/scripts/instscript.lua"
             [UNINSTALL]="$root/scripts/uninstscript.lua" [SKIN]="" [ICON]="" [VERSION]="")
# Build settings not given fall back to their defaults (not to an earlier run's).
defs=(-UZIN_STAT_DISPATCH_HOST -UZIN_PRODUCT_KEY -UZIN_STAT_LIB_SHA256)
out=""
abs() {  # absolute form of a path (left as it is when its folder does not exist)
  local d
  d="$(cd "$(dirname "$1")" 2>/dev/null && pwd)" || { echo "$1"; return 0; }
  echo "$d/$(basename "$1")"
}
while (($#)); do
  case "$1" in
    --payload) v[PAYLOAD]="$(abs "$2")"; shift 2 ;;
    --config) v[CONFIG]="$(abs "$2")"; shift 2 ;;
    --install) v[INSTALL]="$(abs "$2")"; shift 2 ;;
    --uninstall) v[UNINSTALL]="$(abs "$2")"; shift 2 ;;
    --skin) v[SKIN]="$(abs "$2")"; shift 2 ;;
    --icon) v[ICON]="$(abs "$2")"; shift 2 ;;
    --version) v[VERSION]="$2"; shift 2 ;;
    --stat-host) defs+=("-DZIN_STAT_DISPATCH_HOST=$2"); shift 2 ;;
    --product-key) defs+=("-DZIN_PRODUCT_KEY=$2"); shift 2 ;;
    --stat-lib-sha256) defs+=("-DZIN_STAT_LIB_SHA256=$2"); shift 2 ;;
    --out) out="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "package: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ -n $out ]] || { echo "package: --out is required" >&2; exit 2; }
[[ -n ${v[PAYLOAD]} && -d ${v[PAYLOAD]} ]] || { echo "package: --payload must name a folder" >&2; exit 2; }
[[ -n ${v[CONFIG]} && -f ${v[CONFIG]} ]] || { echo "package: --config must name a file" >&2; exit 2; }
for k in "${!v[@]}"; do defs+=("-DZIN_PUBLISHER_$k=${v[$k]}"); done
name="$(basename "$out" .exe)"
# The payload is archived (and its statistics library hashed) afresh each time:
# its files may carry fixed or old times, which a time-based build would take
# for "unchanged".
rm -f "$build/payload/publisher_installer.7z" "$build/payload/publisher_installer.7z.swapped" \
      "$build/gen/sha256/publisher_installer_statlib.sha256"
mkdir -p "$build"
log="$build/package.log"
if ! { ZIN_BUILD_DIR="$build" bash "$root/tools/build.sh" -DZIN_BUILD_TESTS=OFF "${defs[@]}" \
         "-DZIN_PUBLISHER_OUTPUT_NAME=$name" &&
       cmake --build "$build" --target publisher_installer; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "package: build failed (whole log: $log)" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
cp "$build/publisher/$name.exe" "$out"
echo "package: wrote $out ($(stat -c %s "$out") bytes)"
