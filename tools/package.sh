#!/usr/bin/env bash
# Packages a product into an installer executable.
#
#   tools/package.sh --payload DIR --config global_var.lua --out Setup.exe
#                    [--install instscript.lua] [--uninstall uninstscript.lua]
#                    [--skin skin.zip] [--icon app.ico] [--version a.b.c.d]
#                    [--stat-host HOST] [--product-key 'SOFTWARE\Name'] [--stat-lib-sha256 HEX]
#                    [--sign-cert CERT.pem --sign-key KEY.pem [--sign-pass-file FILE]
#                     [--timestamp-url URL] [--sign-url URL] [--sign-payload]]
#
# Without --install/--uninstall/--skin/--icon the shipped scripts and skin are used.
# Every input is checked before anything is built: a wrong one ends the run with
# one line on stderr and exit code 2. A failed build ends it with exit code 1.
# The build happens in $ZIN_PACKAGE_BUILD (default: build-package in the repository).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZIN_PACKAGE_BUILD:-$root/build-package}"
cache="${ZIN_CACHE:-$HOME/.cache/zininstaller}"

die() { echo "package: $*" >&2; exit 2; }
abs() {  # absolute form of a path (left as it is when its folder does not exist)
  local d
  d="$(cd "$(dirname "$1")" 2>/dev/null && pwd)" || { echo "$1"; return 0; }
  echo "$d/$(basename "$1")"
}
declare -A o=([payload]="" [config]="" [out]="" [install]="$root/scripts/instscript.lua"
              [uninstall]="$root/scripts/uninstscript.lua" [skin]="" [icon]="" [version]=""
              [stat-host]="" [product-key]="" [stat-lib-sha256]="" [sign-cert]="" [sign-key]=""
              [sign-pass-file]="" [timestamp-url]="" [sign-url]="")
declare -A given=()
sign_payload=0
while (($#)); do
  case "$1" in
    --sign-payload) sign_payload=1; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    --*)
      k="${1#--}"
      [[ -v "o[$k]" ]] || die "unknown option $1"
      (($# >= 2)) || die "$1 needs a value"
      case "$k" in
        payload|config|out|install|uninstall|skin|icon|sign-cert|sign-key|sign-pass-file) o[$k]="$(abs "$2")" ;;
        *) o[$k]="$2" ;;
      esac
      given[$k]=1; shift 2 ;;
    *) die "unknown option $1" ;;
  esac
done

# ---- checks of the inputs, before anything is built -------------------------
[[ -n ${o[out]} ]] || die "--out is required"
[[ ${o[out]} == *.exe ]] || die "--out must name a .exe file: ${o[out]}"
[[ ! -d ${o[out]} ]] || die "--out names a folder: ${o[out]}"
[[ -n ${o[payload]} && -d ${o[payload]} ]] || die "--payload must name a folder"
[[ -n ${o[config]} && -f ${o[config]} ]] || die "--config must name a file"
for k in install uninstall skin icon; do
  [[ -z ${o[$k]} || -f ${o[$k]} ]] || die "--$k: no such file: ${o[$k]}"
done
if [[ -n ${o[icon]} ]] && [[ "$(head -c 4 "${o[icon]}" | od -An -tx1 | tr -d ' \n')" != 00000100 ]]; then
  die "--icon is not an icon file (.ico): ${o[icon]}"
fi
if [[ -n ${o[skin]} ]] && [[ "$(head -c 4 "${o[skin]}" | od -An -tx1 | tr -d ' \n')" != 504b0304 ]]; then
  die "--skin is not a ZIP package: ${o[skin]}"
fi
P="${o[payload]}"
bad="$(find "$P" -mindepth 1 \( -type l -o ! \( -type f -o -type d \) \) -print -quit)"
[[ -z $bad ]] || die "payload entry is a link or not a regular file: $bad"
[[ -n "$(find "$P" -mindepth 1 -type f -print -quit)" ]] || die "payload folder holds no file: $P"

# The configuration runs in a small Lua interpreter built from the same sources
# as the installer's (once per machine, in the dependency cache).
errf="$(mktemp)"
skinf="$(mktemp)"
trap 'rm -f "$errf" "$skinf"' EXIT
bash "$root/tools/setup.sh" >/dev/null 2>"$errf" || { cat "$errf" >&2; echo "package: setup failed" >&2; exit 1; }
host_lua() {
  local src bin="$cache/host/lua52"
  [[ -x $bin ]] && { echo "$bin"; return 0; }
  src="$(ls -d "$cache"/src/lua5.2-[0-9]*/src 2>/dev/null | sort | tail -n 1)"
  [[ -n $src ]] || { echo "package: Lua sources missing in $cache/src: run tools/setup.sh" >&2; exit 1; }
  mkdir -p "$cache/host/inc"
  echo '#define DEB_HOST_MULTIARCH "x86_64-linux-gnu"' >"$cache/host/inc/lua5.2-deb-multiarch.h"
  local files=() f
  for f in "$src"/*.c; do [[ $f == */luac.c ]] || files+=("$f"); done
  gcc -O2 -w -DLUA_COMPAT_ALL -DLUA_USE_POSIX -I"$cache/host/inc" -I"$src" "${files[@]}" -lm \
    -o "$bin.$$" || { echo "package: could not build the Lua interpreter" >&2; exit 1; }
  mv "$bin.$$" "$bin"
  echo "$bin"
}
LUA="$(host_lua)"
# The values the shipped scripts need, listed; with scripts of your own for both
# events, the shipped configuration's values that those scripts read.
values_list="$root/scripts/config_values.txt"
[[ ${o[install]} != "$root/scripts/instscript.lua" && ${o[uninstall]} != "$root/scripts/uninstscript.lua" ]] &&
  values_list=""
cfg_out="$(ZIN_SKIN_JSON="$skinf" "$LUA" "$root/tools/pkgconfig.lua" "${o[config]}" "$values_list" "$root/scripts/global_var.lua.in" \
           "${o[install]}" "${o[uninstall]}" 2>"$errf")" || die "$(tail -n 1 "$errf")"
declare -A C=()
while IFS=$'\t' read -r k val; do [[ -n $k ]] && C[$k]="$val"; done <<<"$cfg_out"
cval() { echo "${C[$1]:-}"; }

version="${o[version]:-$(cval global_version)}"
[[ -n $version ]] || die "no version: give --version or set global_version"
[[ $version =~ ^[0-9]{1,5}\.[0-9]{1,5}\.[0-9]{1,5}\.[0-9]{1,5}$ ]] || die "version must be four numbers a.b.c.d: '$version'"
IFS=. read -r -a vparts <<<"$version"
for n in "${vparts[@]}"; do ((10#$n <= 65535)) || die "version numbers must be at most 65535: '$version'"; done
version="$((10#${vparts[0]})).$((10#${vparts[1]})).$((10#${vparts[2]})).$((10#${vparts[3]}))"

key="$(cval global_reg_sub_key)"
[[ -n $key ]] || die "configuration lacks global_reg_sub_key, the product's registry key"
[[ ${key^^} == SOFTWARE\\?* && $key != *[\"\;]* && $key != *\\ ]] || die "global_reg_sub_key must read SOFTWARE\\Name: '$key'"
if [[ -v given[product-key] && ${o[product-key]} != "$key" ]]; then
  die "--product-key '${o[product-key]}' differs from the configuration's global_reg_sub_key '$key'"
fi

main="$(cval global_main_app_name)"
[[ -n $main ]] || die "configuration lacks global_main_app_name, the product's main program"
mainrel="${main//\\//}"
[[ $mainrel != /* && $mainrel != *:* && /$mainrel/ != */../* ]] || die "global_main_app_name must be a path inside the install folder: '$main'"
[[ -n "$(find "$P" -type f -ipath "$P/$mainrel" -print -quit)" ]] ||
  die "payload has no main program '$main' (global_main_app_name)"
product_name="$(cval global_product_name)"
[[ -n $product_name ]] || die "configuration lacks global_product_name"

# Statistics: a library in the payload's root (or a hash given) needs the dispatch host.
statlib="$(find "$P" -maxdepth 1 -type f -iname qmstat.dll -print -quit)"
stat_sha=""
if [[ -n ${o[stat-lib-sha256]} ]]; then
  [[ ${o[stat-lib-sha256]} =~ ^[0-9A-Fa-f]{64}$ ]] || die "--stat-lib-sha256 must be 64 hex digits"
  stat_sha="${o[stat-lib-sha256]}"
elif [[ -n $statlib ]]; then
  stat_sha="$(sha256sum "$statlib" | cut -d' ' -f1)"
fi
host="${o[stat-host]}"
if [[ -n $stat_sha ]]; then
  if [[ -z $host && -n $statlib ]]; then
    die "the payload has a statistics library (qmstat.dll): give its dispatch host with --stat-host"
  fi
  [[ -n $host ]] || die "--stat-lib-sha256 names a statistics library: give its dispatch host with --stat-host"
elif [[ -v given[stat-host] ]]; then
  die "--stat-host needs a statistics library (qmstat.dll in the payload's root, or --stat-lib-sha256)"
fi
[[ -z $host || $host =~ ^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$ ]] || die "--stat-host must be a host name or IPv4 address: '$host'"

# Signing: certificate and key read now, so that a wrong pair stops the run here.
signing=0
if [[ -n ${o[sign-cert]} || -n ${o[sign-key]} ]]; then
  [[ -n ${o[sign-cert]} && -n ${o[sign-key]} ]] || die "--sign-cert and --sign-key go together"
  signing=1
  [[ -f ${o[sign-cert]} ]] || die "--sign-cert: no such file: ${o[sign-cert]}"
  [[ -f ${o[sign-key]} ]] || die "--sign-key: no such file: ${o[sign-key]}"
  [[ -z ${o[sign-pass-file]} || -f ${o[sign-pass-file]} ]] || die "--sign-pass-file: no such file: ${o[sign-pass-file]}"
  if [[ -z ${o[sign-pass-file]} ]] && grep -q -e '^-----BEGIN ENCRYPTED' -e '^Proc-Type: 4,ENCRYPTED' "${o[sign-key]}"; then
    die "--sign-key is encrypted: give its password in a file with --sign-pass-file"
  fi
  passin=(-passin "pass:")
  [[ -n ${o[sign-pass-file]} ]] && passin=(-passin "file:${o[sign-pass-file]}")
  cert_pub="$(openssl x509 -in "${o[sign-cert]}" -noout -pubkey 2>/dev/null)" ||
    die "--sign-cert is not a PEM certificate: ${o[sign-cert]}"
  key_pub="$(openssl pkey -in "${o[sign-key]}" "${passin[@]}" -pubout 2>/dev/null)" ||
    die "--sign-key cannot be read (not a PEM key, or a wrong or missing --sign-pass-file): ${o[sign-key]}"
  [[ $cert_pub == "$key_pub" ]] || die "--sign-key does not belong to the certificate of --sign-cert"
  for u in timestamp-url sign-url; do
    [[ -z ${o[$u]} || ${o[$u]} =~ ^https?://[^[:space:]\"]+$ ]] || die "--$u must be an http or https address: '${o[$u]}'"
  done
else
  for k in sign-pass-file timestamp-url sign-url; do
    [[ -z ${o[$k]} ]] || die "--$k needs --sign-cert and --sign-key"
  done
  ((sign_payload == 0)) || die "--sign-payload needs --sign-cert and --sign-key"
fi
if [[ -n ${SOURCE_DATE_EPOCH:-} && ! ${SOURCE_DATE_EPOCH} =~ ^[0-9]+$ ]]; then
  die "SOURCE_DATE_EPOCH must be a number of seconds: '$SOURCE_DATE_EPOCH'"
fi

# ---- build ------------------------------------------------------------------
W="$build/publisher"
mkdir -p "$W"
log="$build/package.log"
: >"$log"
tmpfiles=()
cleanup() { rm -rf "$errf" "$skinf" "${tmpfiles[@]}"; }
trap cleanup EXIT
buildfail() {
  tail -n 30 "$log" >&2
  echo "package: $1 (whole log: $log)" >&2
  exit 1
}
# write_if_changed FILE: stdin to FILE, leaving FILE (and its time) alone when equal.
write_if_changed() {
  local t="$1.new.$$"
  cat >"$t"
  if cmp -s "$t" "$1"; then rm -f "$t"; else mv "$t" "$1"; fi
}
cm() { printf 'set(%s [==[%s]==])\n' "$1" "$2"; }

uninstaller_wanted=1
[[ -n "$(find "$P" -maxdepth 1 -type f -iname Uninstall.exe -print -quit)" ]] && uninstaller_wanted=0
# The default skin's inputs (the configuration's global_skin_ values).
write_if_changed "$W/skin-inputs.json" <"$skinf"
{
  cm PKG_CONFIG "$W/global_var.lua"
  cm PKG_PAYLOAD "$W/payload"
  cm PKG_STAMP "$W/payload.manifest"
  cm PKG_INSTALL "${o[install]}"
  cm PKG_UNINSTALL "${o[uninstall]}"
  cm PKG_SKIN "${o[skin]}"
  cm PKG_ICON "${o[icon]}"
  cm PKG_VERSION "$version"
  cm PKG_OUTPUT_NAME Setup   # the file is renamed when it is copied out
  cm PKG_STAT_LIB_SHA256 "$stat_sha"
  cm PKG_PRODUCT_NAME "$product_name"
  cm PKG_COMPANY "$(cval global_company_name)"
  cm PKG_COPYRIGHT "$(cval global_legalcopyright)"
  cm PKG_SKIN_INPUTS "$W/skin-inputs.json"
} | write_if_changed "$W/values.cmake"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" \
  -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DZIN_BUILD_TESTS=OFF -DZIN_PACKAGE_VALUES="$W/values.cmake" \
  "-DZIN_STAT_DISPATCH_HOST=$host" "-DZIN_PRODUCT_KEY=$key" >>"$log" 2>&1 || buildfail "configure failed"

# Signs $1 into $2 (SHA-256; the key and its password are read from their files).
sign() {
  local args=(sign -h sha256 -certs "${o[sign-cert]}" -key "${o[sign-key]}" -n "$product_name")
  [[ -n ${o[sign-pass-file]} ]] && args+=(-readpass "${o[sign-pass-file]}")
  [[ -n ${o[sign-url]} ]] && args+=(-i "${o[sign-url]}")
  [[ -n ${o[timestamp-url]} ]] && args+=(-ts "${o[timestamp-url]}")
  [[ -n ${SOURCE_DATE_EPOCH:-} ]] && args+=(-time "$SOURCE_DATE_EPOCH")
  rm -f "$2"
  echo "signing $(basename "$1")" >>"$log"
  osslsigncode "${args[@]}" -in "$1" -out "$2" >>"$log" 2>&1 || buildfail "signing $(basename "$1") failed"
}
# pe_kind FILE: "unsigned" or "signed" for a PE file (its certificate table
# empty or not), nothing for any other file.
pe_kind() {
  python3 - "$1" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as f:
    h = f.read(64)
    if len(h) < 64 or h[:2] != b"MZ":
        sys.exit()
    f.seek(struct.unpack_from("<I", h, 60)[0])
    pe = f.read(24 + 240)
    if pe[:4] != b"PE\0\0" or len(pe) < 26:
        sys.exit()
    magic = struct.unpack_from("<H", pe, 24)[0]
    d = 24 + (96 if magic == 0x10B else 112) + 4 * 8  # data directory 4: certificates
    size = struct.unpack_from("<I", pe, d + 4)[0] if len(pe) >= d + 8 else 0
    print("signed" if size else "unsigned")
PY
}

# The payload as it is installed: the publisher's files, our uninstaller unless
# they bring one, signed programs when asked. Hard links where nothing changes.
stage="$W/payload"
rm -rf "$stage" "$stage.new"
cp -al "$P" "$stage.new" 2>/dev/null || { rm -rf "$stage.new"; cp -a "$P" "$stage.new"; }
tmpfiles+=("$stage.new")
newest="$(find "$P" -type f -printf '%T@\n' | sort -n | tail -n 1)"
if ((uninstaller_wanted)); then
  cmake --build "$build" --target package_uninstaller >>"$log" 2>&1 || buildfail "building the uninstaller failed"
  u="$W/uninstaller/Uninstall.exe"
  if ((signing)); then
    sign "$u" "$W/Uninstall.signed.exe"
    u="$W/Uninstall.signed.exe"
  fi
  cp "$u" "$stage.new/Uninstall.exe"
  # The uninstaller takes the time of the product's newest file: same inputs, same archive.
  touch -d "@${newest%.*}" "$stage.new/Uninstall.exe"
fi
if ((sign_payload)); then
  while IFS= read -r -d '' f; do
    [[ $f == "$stage.new/Uninstall.exe" && $uninstaller_wanted == 1 ]] && continue
    case "$(pe_kind "$f")" in
      unsigned) ;;
      signed) echo "kept the signature $(basename "$f") already has" >>"$log"; continue ;;
      *) continue ;;
    esac
    sign "$f" "$f.signed"
    touch -r "$f" "$f.signed"
    mv "$f.signed" "$f"   # replaces the link, never the publisher's file
  done < <(find "$stage.new" -type f -print0 | sort -z)
fi
mv "$stage.new" "$stage"
# The archive is made again only when a name, size, time or content changed.
# SOURCE_DATE_EPOCH replaces the archived times, so it counts as a change too.
(echo "SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-}"; cd "$stage" && find . -printf '%y %P %s %T@\n' | LC_ALL=C sort &&
   find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum) \
  | write_if_changed "$W/payload.manifest"
# The space needed is what the payload takes once unpacked.
size="$(find "$stage" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }')"
{ cat "${o[config]}"; printf '\n-- Set by packaging: the unpacked size of the payload in bytes.\nglobal_need_disk_space = %s\n' "$size"; } \
  | write_if_changed "$W/global_var.lua"

cmake --build "$build" --target package_installer >>"$log" 2>&1 || buildfail "build failed"
built="$W/Setup.exe"
mkdir -p "$(dirname "${o[out]}")"
tmp="${o[out]}.part.$$"
tmpfiles+=("$tmp")
if ((signing)); then
  sign "$built" "$tmp"
else
  cp "$built" "$tmp"
fi
mv "$tmp" "${o[out]}"
rm -f "$W/Uninstall.signed.exe"
echo "package: wrote ${o[out]} ($(stat -c %s "${o[out]}") bytes)"
