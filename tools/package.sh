#!/usr/bin/env bash
# Packages a product into an installer executable.
#
#   tools/package.sh --payload DIR --config global_var.lua --out Setup.exe
#                    [--install instscript.lua] [--uninstall uninstscript.lua]
#                    [--skin skin.zip] [--icon app.ico] [--version a.b.c.d] [--languages DIR]
#                    [--stat-host HOST] [--product-key 'SOFTWARE\Name'] [--stat-lib-sha256 HEX]
#                    [--sign-cert CERT.pem --sign-key KEY.pem [--sign-pass-file FILE]
#                     [--timestamp-url URL] [--sign-url URL] [--sign-payload]]
#
# Without --install/--uninstall/--skin/--icon the shipped scripts and skin are used.
# Every input is checked before anything is written: a wrong one ends the run with
# one line on stderr and exit code 2. A failed step ends it with exit code 1.
# The work happens in $ZIN_PACKAGE_BUILD (default: build-package beside tools/).
#
# No compiler is involved: the installer and the uninstaller are the prebuilt
# cores of the publisher's kit with the product's resources written into them.
# Run from a kit (the folder tools/build.sh leaves in build/kit), the kit's
# cores are used; run from the source tree, those of $ZIN_KIT (default:
# $ZIN_BUILD_DIR/kit, build/kit).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZIN_PACKAGE_BUILD:-$root/build-package}"
if [[ -d $root/core ]]; then
  kit="$root"
else
  kit="${ZIN_KIT:-${ZIN_BUILD_DIR:-$root/build}/kit}"
fi

die() { echo "package: $*" >&2; exit 2; }
abs() {  # absolute form of a path (left as it is when its folder does not exist)
  local d
  d="$(cd "$(dirname "$1")" 2>/dev/null && pwd)" || { echo "$1"; return 0; }
  echo "$d/$(basename "$1")"
}
declare -A o=([payload]="" [config]="" [out]="" [install]="$root/scripts/instscript.lua"
              [uninstall]="$root/scripts/uninstscript.lua" [skin]="" [icon]="" [version]=""
              [stat-host]="" [product-key]="" [stat-lib-sha256]="" [sign-cert]="" [sign-key]=""
              [sign-pass-file]="" [timestamp-url]="" [sign-url]="" [languages]="$root/lang")
declare -A given=()
sign_payload=0
while (($#)); do
  case "$1" in
    --sign-payload) sign_payload=1; shift ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    --*)
      k="${1#--}"
      [[ -v "o[$k]" ]] || die "unknown option $1"
      (($# >= 2)) || die "$1 needs a value"
      case "$k" in
        payload|config|out|install|uninstall|skin|icon|sign-cert|sign-key|sign-pass-file|languages) o[$k]="$(abs "$2")" ;;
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
# Each script is compiled after the shared helpers, which bear this name.
for k in install uninstall; do
  [[ $(basename "${o[$k]}") != common.lua ]] || die "--$k: a script may not be named common.lua (the shared helpers' name)"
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

# The kit's parts: cores, the Lua interpreter and compiler (static programs).
for f in core/Setup.exe core/Uninstall.exe bin/lua52 bin/luac32 bin/langtables default.ico zininstaller.manifest; do
  [[ -f $kit/$f ]] || { echo "package: the installer core is not built ($kit/$f is missing): run tools/build.sh" >&2; exit 1; }
done
for c in python3 7zz; do
  command -v "$c" >/dev/null || { echo "package: $c is needed (see the kit's README.md)" >&2; exit 1; }
done
errf="$(mktemp)"
skinf="$(mktemp)"
langf="$(mktemp)"
trap 'rm -f "$errf" "$skinf" "$langf"' EXIT
# Windows attributes of payload files, listed beside the folder (tools/mkpayload.py).
attrs="${P%/}.attributes"
if [[ -f $attrs ]]; then
  python3 "$root/tools/mkpayload.py" --check-attributes "$attrs" "$P" 2>"$errf" >/dev/null || die "$(tail -n 1 "$errf")"
fi
LUA="$kit/bin/lua52"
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

# Language tables: every table of the folder complete against its en-US, and
# that one against ours; the configured language one of those carried.
[[ -d ${o[languages]} ]] || die "--languages must name a folder of language tables: ${o[languages]}"
LANGTABLES="$kit/bin/langtables"
lang_order="$(cval global_languages)"
lang_args=(--base "$root/lang/en-US.txt")
[[ -n $lang_order ]] && lang_args+=(--order "$lang_order")
if ! "$LANGTABLES" "${lang_args[@]}" "${o[languages]}" 2>"$errf"; then
  more=$(($(wc -l <"$errf") - 1))
  ((more > 0)) && die "$(head -n 1 "$errf") (and $more more problems)"
  die "$(head -n 1 "$errf")"
fi
# The uninstaller's description in the version resource, in the first language.
uninst_desc="$("$LANGTABLES" "${lang_args[@]}" --text version.uninstaller_description "${o[languages]}" 2>"$errf")" ||
  die "$(head -n 1 "$errf")"
[[ $uninst_desc == *"{product}"* ]] && uninst_desc="${uninst_desc%%"{product}"*}$product_name${uninst_desc#*"{product}"}"
lang_setting="$(cval global_language)"
if [[ -n $lang_setting && ${lang_setting,,} != auto ]]; then
  [[ -f ${o[languages]}/$lang_setting.txt ]] || die "global_language '$lang_setting' has no table in ${o[languages]}"
  [[ -z $lang_order || ",${lang_order// /}," == *",$lang_setting,"* ]] ||
    die "global_language '$lang_setting' is not in global_languages '$lang_order'"
fi
# The default skin's texts given by language: one for every carried language.
if [[ -z ${o[skin]} ]]; then
  "$LANGTABLES" "${lang_args[@]}" --out "$langf" "${o[languages]}" 2>"$errf" || die "$(head -n 1 "$errf")"
  python3 "$root/skin/mkskin.py" --check --inputs "$skinf" --languages "$langf" 2>"$errf" ||
    die "$(sed -n '1s/^mkskin: //p' "$errf")"
fi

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
skin_pid=""
cleanup() {
  [[ -z $skin_pid ]] || { kill "$skin_pid" 2>/dev/null; wait "$skin_pid" 2>/dev/null; }
  rm -rf "$errf" "$skinf" "$langf" "${tmpfiles[@]}"
}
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
PY=(python3)
peres() { "${PY[@]}" "$root/tools/peres.py" write "$@" >>"$log" 2>&1 || buildfail "writing the resources of $(basename "${4:-}") failed"; }
# Signs (SHA-256) through the cache of earlier signatures; the key and its
# password are read from their files.
signer=()
if ((signing)); then
  signer=("${PY[@]}" "$root/tools/signpayload.py" --cert "${o[sign-cert]}" --key "${o[sign-key]}"
          --cache "$build/signatures" --log "$log" --name "$product_name")
  [[ -n ${o[sign-pass-file]} ]] && signer+=(--pass-file "${o[sign-pass-file]}")
  [[ -n ${o[sign-url]} ]] && signer+=(--url "${o[sign-url]}")
  [[ -n ${o[timestamp-url]} ]] && signer+=(--timestamp-url "${o[timestamp-url]}")
  [[ -n ${SOURCE_DATE_EPOCH:-} ]] && signer+=(--time "$SOURCE_DATE_EPOCH")
fi
sign_one() { "${signer[@]}" one "$1" "$2" 2>>"$log" || buildfail "signing $(basename "$1") failed"; }

uninstaller_wanted=1
[[ -n "$(find "$P" -maxdepth 1 -type f -iname Uninstall.exe -print -quit)" ]] && uninstaller_wanted=0
icon="${o[icon]:-$kit/default.ico}"
manifest="$kit/zininstaller.manifest"
company="$(cval global_company_name)"
copyright="$(cval global_legalcopyright)"
# The default skin's inputs (the configuration's global_skin_ values).
write_if_changed "$W/skin-inputs.json" <"$skinf"
# The checked language tables, one bundle for the installer and the uninstaller.
"$LANGTABLES" "${lang_args[@]}" --out "$W/languages.txt" "${o[languages]}" >>"$log" 2>&1 ||
  buildfail "compiling the language tables failed"

# Our skin, with the publisher's product name, icon and skin inputs; made again
# only when one of those (a picture they name too) or the skin's sources change.
# It is made while the payload is staged and archived.
skin="${o[skin]}"
if [[ -z $skin ]]; then
  skin="$W/skin/skin.zip"
  mkdir -p "$W/skin"
  skin_key="$("${PY[@]}" - "$root/skin" "$product_name" "$icon" "$W/skin-inputs.json" "$W/languages.txt" <<'PY'
import hashlib, json, os, sys
skin, name, icon, inputs, languages = sys.argv[1:]
h = hashlib.sha256(name.encode("utf-8") + b"\0")
def add(path):
    h.update(path.encode("utf-8") + b"\0")
    with open(path, "rb") as f:
        h.update(hashlib.sha256(f.read()).digest())
add(icon)
add(inputs)
add(languages)
picture = json.load(open(inputs, encoding="utf-8")).get("global_skin_complete_picture") if os.path.getsize(inputs) else None
if isinstance(picture, str) and os.path.isfile(picture):
    add(picture)
for root, dirs, files in os.walk(skin):
    dirs.sort()
    for f in sorted(files):
        add(os.path.join(root, f))
print(h.hexdigest())
PY
)" || buildfail "reading the skin inputs failed"
  if [[ ! -f $skin || "$(cat "$W/skin/key" 2>/dev/null)" != "$skin_key" ]]; then
    rm -f "$W/skin/key" "$skin"
    echo "skin package of the product" >>"$log"
    "${PY[@]}" "$root/skin/mkskin.py" --src "$root/skin/src" --work "$W/skin/work" --zip "$skin" \
      --ico "$W/skin/unused.ico" --name "$product_name" --mark "$icon" --inputs "$W/skin-inputs.json" \
      --languages "$W/languages.txt" >"$W/skin/log" 2>&1 &
    skin_pid=$!
  fi
fi

# The skin package once it is made (the uninstaller carries it too).
wait_skin() {
  [[ -n $skin_pid ]] || return 0
  local skin_rc=0
  wait "$skin_pid" || skin_rc=$?
  skin_pid=""
  cat "$W/skin/log" >>"$log"
  ((skin_rc == 0)) || buildfail "making the skin package failed"
  echo "$skin_key" >"$W/skin/key"
}

# The payload as it is installed: the publisher's files, our uninstaller unless
# they bring one, signed programs when asked. Hard links where nothing changes.
stage="$W/payload"
rm -rf "$stage" "$stage.new"
cp -al "$P" "$stage.new" 2>/dev/null || { rm -rf "$stage.new"; cp -a "$P" "$stage.new"; }
tmpfiles+=("$stage.new")
newest="$(find "$P" -type f -printf '%T@\n' | sort -n | tail -n 1)"
if ((uninstaller_wanted)); then
  # Uninstall.exe with the product's icon and version information.
  mkdir -p "$W/uninstaller"
  u="$W/uninstaller/Uninstall.exe"
  # Its pages are drawn from the part of the skin package that holds them;
  # a skin without them leaves it its plain dialogs.
  wait_skin
  uskin=()
  rm -f "$W/uninstaller/skin.zip"
  urc=0
  "${PY[@]}" "$root/tools/uninstskin.py" "$skin" "$W/uninstaller/skin.zip" 2>>"$log" || urc=$?
  case $urc in
    0) uskin=(--file "ZIP:249=$W/uninstaller/skin.zip") ;;
    3) echo "the skin has no uninstaller pages: the uninstaller uses its plain dialogs" >>"$log" ;;
    *) buildfail "reading the skin package for the uninstaller failed" ;;
  esac
  peres --in "$kit/core/Uninstall.exe" --out "$u" --manifest "$manifest" --icon "1=$icon" --version "$version" \
    --file "LANG:TABLES=$W/languages.txt" "${uskin[@]}" \
    --version-text "CompanyName=$company" --version-text "FileDescription=$uninst_desc" \
    --version-text "FileVersion=$version" --version-text "LegalCopyright=$copyright" \
    --version-text "OriginalFilename=Uninstall.exe" --version-text "ProductName=$product_name" \
    --version-text "ProductVersion=$version"
  if ((signing)); then
    sign_one "$u" "$W/Uninstall.signed.exe"
    u="$W/Uninstall.signed.exe"
  fi
  cp "$u" "$stage.new/Uninstall.exe"
  # The uninstaller takes the time of the product's newest file: same inputs, same archive.
  touch -d "@${newest%.*}" "$stage.new/Uninstall.exe"
fi
if ((sign_payload)); then
  skip=()
  ((uninstaller_wanted)) && skip=(--skip Uninstall.exe)
  "${signer[@]}" tree "$stage.new" "${skip[@]}" 2>>"$log" || buildfail "signing the payload failed"
fi
# Folders keep the publisher's times, whatever was added or replaced in them.
"${PY[@]}" - "$P" "$stage.new" <<'PY' || buildfail "staging the payload failed"
import os, sys
src, dst = sys.argv[1:]
for root, dirs, files in os.walk(src):
    st = os.stat(root)
    os.utime(os.path.join(dst, os.path.relpath(root, src)), ns=(st.st_atime_ns, st.st_mtime_ns))
PY
mv "$stage.new" "$stage"
if [[ -f $attrs ]]; then cp "$attrs" "$stage.attributes"; else rm -f "$stage.attributes"; fi
# The archive is made again only when a name, size, time or content changed.
# SOURCE_DATE_EPOCH replaces the archived times, so it counts as a change too.
(echo "SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-}"; if [[ -f $stage.attributes ]]; then cat "$stage.attributes"; fi; cd "$stage" && find . -printf '%y %P %s %T@\n' | LC_ALL=C sort &&
   find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum) \
  | write_if_changed "$W/payload.manifest"
if ! cmp -s "$W/payload.manifest" "$W/payload.7z.done" || [[ ! -f $W/payload.7z.swapped ]]; then
  rm -f "$W/payload.7z.done"
  echo "payload archive" >>"$log"
  "${PY[@]}" "$root/tools/mkpayload.py" "$stage" "$W/payload.7z" >>"$log" 2>&1 || buildfail "archiving the payload failed"
  cp "$W/payload.manifest" "$W/payload.7z.done"
fi
# The space needed is what the payload takes once unpacked.
size="$(find "$stage" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }')"
{ cat "${o[config]}"; printf '\n-- Set by packaging: the unpacked size of the payload in bytes.\nglobal_need_disk_space = %s\n' "$size"; } \
  | write_if_changed "$W/global_var.lua"

# The three chunks, compiled from each script's folder so that a chunk records
# only its file name. The install and the uninstall chunk carry the helpers
# both scripts share (scripts/common.lua) before the script.
mkdir -p "$W/luac"
luac() {  # luac SCRIPT NAME [PRELUDE]
  local dir files=("$(basename "$1")")
  dir="$(dirname "$1")"
  if [[ -n ${3:-} ]]; then
    # Side by side, so that the chunk records only their names.
    dir="$W/src/$2"
    rm -rf "$dir" && mkdir -p "$dir" && cp "$3" "$1" "$dir/" || buildfail "copying $(basename "$1") failed"
    files=("$(basename "$3")" "$(basename "$1")")
  fi
  (cd "$dir" && "$kit/bin/luac32" -o "$W/luac/$2" "${files[@]}") >>"$log" 2>&1 ||
    buildfail "compiling $(basename "$1") failed"
}
luac "$W/global_var.lua" GLOBAL_VAR.LUAC
luac "${o[install]}" INSTSCRIPT.LUAC "$root/scripts/common.lua"
luac "${o[uninstall]}" UNINSTSCRIPT.LUAC "$root/scripts/common.lua"

wait_skin

# The installer: the core with the product's resources.
res=(--manifest "$manifest" --file "LUA:GLOBAL_VAR.LUAC=$W/luac/GLOBAL_VAR.LUAC"
     --file "LUA:INSTSCRIPT.LUAC=$W/luac/INSTSCRIPT.LUAC" --file "LUA:UNINSTSCRIPT.LUAC=$W/luac/UNINSTSCRIPT.LUAC"
     --file "_7Z:APP.7Z=$W/payload.7z.swapped" --file "ZIP:249=$skin" --file "LANG:TABLES=$W/languages.txt")
[[ -n $stat_sha ]] && res+=(--text "RCDATA:STATLIBSHA256=${stat_sha,,}")
res+=(--text16 "RCDATA:PRODUCTKEY=$key")
[[ -n $host ]] && res+=(--text16 "RCDATA:STATHOST=$host")
res+=(--icon "128=$icon" --version "$version")
[[ -n $company ]] && res+=(--version-text "CompanyName=$company")
res+=(--version-text "FileDescription=$product_name")
[[ -n $copyright ]] && res+=(--version-text "LegalCopyright=$copyright")
res+=(--version-text "ProductName=$product_name" --version-text "FileVersion=$version"
      --version-text "ProductVersion=$version")
built="$W/Setup.exe"
peres --in "$kit/core/Setup.exe" --out "$built" "${res[@]}"
# (Steps on the complete unsigned installer go here, before it is signed.)
"${PY[@]}" "$root/tools/sealexe.py" "$built" >>"$log" 2>&1 || buildfail "sealing the installer failed"

mkdir -p "$(dirname "${o[out]}")"
tmp="${o[out]}.part.$$"
tmpfiles+=("$tmp")
if ((signing)); then
  sign_one "$built" "$tmp"
else
  cp "$built" "$tmp"
fi
mv "$tmp" "${o[out]}"
# The winget manifest of the installer as shipped (tools/mkmanifest.py).
python3 "$root/tools/mkmanifest.py" --installer "${o[out]}" --values <(printf '%s\n' "$cfg_out") ||
  { echo "package: the winget manifest of ${o[out]} could not be written" >&2; exit 1; }
rm -f "$W/Uninstall.signed.exe"
echo "package: wrote ${o[out]} ($(stat -c %s "${o[out]}") bytes)"
