#!/usr/bin/env bash
# The installer imports only DLLs that Windows always loads from the system folder,
# is a 32-bit GUI program and carries the elevation manifest.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
known=" advapi32 clbcatq comdlg32 difxapi gdi32 iertutil imagehlp imm32 kernel32 lpk msctf msvcrt "
known+="normaliz nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shell32 shlwapi urlmon user32 usp10 "
known+="wininet wldap32 ws2_32 "
check_exe() {  # check_exe EXE [elevated]
  local exe="$1" dump
  dump="$(LC_ALL=C i686-w64-mingw32-objdump -p "$exe")"
  grep -q 'file format pei-i386' <<<"$dump" || fail "$exe is not PE32"
  grep -qE 'Subsystem[[:space:]]+0+2[[:space:]]' <<<"$dump" || fail "$exe is not a GUI program"
  while read -r dll; do
    local base="${dll,,}"; base="${base%.dll}"
    [[ $known == *" $base "* ]] || fail "$exe imports $dll, which is no KnownDLL"
  done < <(grep -oP 'DLL Name: \K\S+' <<<"$dump")
  [[ ${2:-} == elevated ]] || return 0
  python3 - "$exe" <<'PY' || fail "$exe manifest"
import sys
data = open(sys.argv[1], "rb").read()
assert b'level="requireAdministrator"' in data, "no requireAdministrator"
assert b"Microsoft.Windows.Common-Controls" in data, "no common controls 6"
assert b"supportedOS" not in data, "supportedOS present"
PY
}
# Every program named here must be there: a missing one is a failure, not a
# pass over nothing.
need() { [[ -f $1 ]] || fail "$1 not built"; }
for exe in "$TB"/spine/fx_events.exe "$TB"/spine/fx_onlyinstall.exe "$TB"/spine/fx_noinstall.exe \
           "$ZIN_BUILD"/ZelvoSetup.exe "$ZIN_BUILD"/product/bin/{Uninstall,Zelvo,ZelvoSync,ZelvoService}.exe; do
  need "$exe"
done
shopt -s nullglob
# Installers and the uninstaller run elevated: imports and manifest.
elevated=0 plain=0
for exe in "$TB"/spine/*.exe "$ZIN_BUILD"/ZelvoSetup*.exe "$ZIN_BUILD"/product/bin/Uninstall.exe; do
  [[ -f $exe ]] || continue
  check_exe "$exe" elevated
  elevated=$((elevated + 1))
done
# The product's own programs: imports only.
for exe in "$ZIN_BUILD"/product/bin/*.exe; do
  check_exe "$exe"
  plain=$((plain + 1))
done
echo "$elevated elevated programs, $plain product programs checked"
finish
