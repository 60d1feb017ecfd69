#!/usr/bin/env bash
# func_helper.dll's four stdcall exports, called by their undecorated names as
# the install script's native bridge calls them.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
F='D:\product\bin\func_helper.dll'
out="$(scratch product-funchelper)"
PC=("${WR[@]}" "$TB/prodcheck.exe")
kv() { grep -m1 "^$2=" "$1" | cut -d= -f2-; }

# IsOSWin7: true on 6.1 only (the reported version set per program through Wine's AppDefaults).
app='HKCU\Software\Wine\AppDefaults\prodcheck.exe'
for c in "win7|1|6.1" "win10|0|10.0" "win81|0|6.3" "vista|0|6.0"; do
  IFS='|' read -r ver want num <<<"$c"
  "${WR[@]}" reg add "$app" /v Version /d "$ver" /f >/dev/null 2>&1
  "${PC[@]}" win7 "$F" "$(dos "$out/w.txt")"
  check_eq "$(kv "$out/w.txt" version)" "$num" "reported version for $ver"
  check_eq "$(kv "$out/w.txt" win7)" "$want" "IsOSWin7 on $ver"
done
"${WR[@]}" reg delete "$app" /f >/dev/null 2>&1

# ImportCertificate: into the current user's intermediate CA store only, in
# DER and in PEM form; a second import reports "already present" as true.
cp "$ZIN_BUILD/product/bin/http.cer" "$out/der.cer"
openssl req -x509 -newkey rsa:2048 -nodes -keyout /dev/null -days 30 -subj '/CN=Zelvo PEM test' \
  -out "$out/pem.cer" 2>/dev/null
for f in der pem; do
  "${PC[@]}" cert "$F" "$(dos "$out/$f.cer")" "$(dos "$out/cert-$f.txt")"
  r="$out/cert-$f.txt"
  for want in missing_file=0 null_path=0 first=1 second=1 parsed=1 in_CA=1 in_Root=0 in_TrustedPublisher=0 in_My=0; do
    [[ $f == pem && $want == parsed=1 ]] && continue   # the checker reads DER only
    [[ $f == pem && $want == in_* ]] && continue
    check_contains "$r" "$want" "ImportCertificate ($f)"
  done
done
printf 'not a certificate' > "$out/bad.cer"
"${PC[@]}" cert "$F" "$(dos "$out/bad.cer")" "$(dos "$out/cert-bad.txt")"
check_eq "$(kv "$out/cert-bad.txt" first)" 0 "ImportCertificate of a damaged file"

# AllowAccountPrivilege: Users get modify rights on FOLDER\data (created), never on FOLDER.
mkdir -p "$out/prog"
"${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$out/acl-dbg.txt")" "$TB/prodcheck.exe" acl "$F" "$(dos "$out/prog")" \
  "$(dos "$out/acl.txt")" >/dev/null 2>&1
r="$out/acl.txt"
for want in empty=0 null=0 result=1 again=1 data_exists=1 folder_unchanged=1; do
  check_contains "$r" "$want" "AllowAccountPrivilege"
done
[[ -d $out/prog/data ]] || fail "data folder not created"
check_not_contains <(kv "$r" sddl_folder) ";BU)" "program folder has no Users entry"
check_eq "$(kv "$r" users_folder)" none "program folder: Users rights"
# The access list asked of the system: modify rights (0x1301bf), inherited by
# subfolders and files. (Wine keeps only what maps onto Unix modes, so the list
# read back may lack the entry; Windows shows it.)
check_contains "$out/acl-dbg.txt" "access list of $(dos "$out/prog")\\data: D:(A;OICI;0x1301bf;;;BU)" \
  "Users entry applied to the data folder"
check_not_contains "$out/acl-dbg.txt" "access list of $(dos "$out/prog"):" "nothing applied to the program folder"
case "$(kv "$r" users_data)" in
  "modify inherit=3"|none) ;;
  *) fail "data folder: Users rights $(kv "$r" users_data)" ;;
esac
# A file named data is not replaced by a folder.
mkdir -p "$out/prog2" && echo keep > "$out/prog2/data"
"${PC[@]}" acl "$F" "$(dos "$out/prog2")" "$(dos "$out/acl2.txt")"
check_eq "$(kv "$out/acl2.txt" result)" 0 "data is a file: refused"
check_eq "$(cat "$out/prog2/data")" keep "the file named data is untouched"

# CreateDesktopShortcut: NAME.lnk on the user's desktop, target and working folder.
name="Zelvo 测试 $$"
"${PC[@]}" shortcut "$F" 'D:\product\bin\Zelvo.exe' ZelvoMainWindow "$name" "$(dos "$out/sc.txt")"
desktop="$(kv "$out/sc.txt" desktop)"
lnk="$(unix "$desktop")/$name.lnk"
[[ -f $lnk ]] || fail "shortcut $lnk missing"
"${WR[@]}" "$TB/lnkread.exe" "$desktop\\$name.lnk" "$(dos "$out/lnk.txt")"
check_eq "$(kv "$out/lnk.txt" target | tr -d '\r')" 'D:\product\bin\Zelvo.exe' "shortcut target"
check_eq "$(kv "$out/lnk.txt" workdir | tr -d '\r')" 'D:\product\bin' "shortcut working folder"
rm -f "$lnk"
# Names that are not file names are refused.
"${PC[@]}" shortcut "$F" 'D:\product\bin\Zelvo.exe' ZelvoMainWindow '..\escape' "$(dos "$out/sc2.txt")"
[[ -e "$(unix "$desktop")/../escape.lnk" || -e "$(unix "$desktop")/..\\escape.lnk" ]] && fail "shortcut name with a path"
finish
