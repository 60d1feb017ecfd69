#!/usr/bin/env bash
# The installer imports only DLLs that Windows always loads from the system folder,
# is a 32-bit GUI program and carries the elevation manifest, which declares the
# Windows releases from Vista to 10/11; it keeps ASLR and DEP and ships without
# symbols (they are in the file its debug link names).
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
  grep -qE '^[[:space:]]+DYNAMIC_BASE$' <<<"$dump" || fail "$exe lost DYNAMIC_BASE"
  grep -qE '^[[:space:]]+NX_COMPAT$' <<<"$dump" || fail "$exe lost NX_COMPAT"
  python3 - "$exe" <<'PY' || fail "$exe manifest"
import sys
data = open(sys.argv[1], "rb").read()
assert b'level="requireAdministrator"' in data, "no requireAdministrator"
assert b"Microsoft.Windows.Common-Controls" in data, "no common controls 6"
for release, guid in (("Vista", "e2011457-1546-43c5-a5fe-008deee3d3f0"),
                      ("7", "35138b9a-5d96-4fbd-8e2d-a2440225f93a"),
                      ("8", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38"),
                      ("8.1", "1f676c76-80e1-4239-95bb-83d0f6d0da78"),
                      ("10/11", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a")):
    assert ('<supportedOS Id="{%s}"/>' % guid).encode() in data, "no supportedOS of Windows " + release
PY
  local sections
  sections="$(LC_ALL=C i686-w64-mingw32-objdump -h "$exe")"
  ! grep -q ' \.debug_' <<<"$sections" || fail "$exe carries debug sections"
  grep -q ' \.gnu_debuglink ' <<<"$sections" || fail "$exe has no debug link"
  grep -q 'symbols stripped' <<<"$dump" || fail "$exe carries a symbol table"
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
