#!/usr/bin/env bash
# Programs that link libcurl import only KnownDLLs; crypt32 and bcrypt are
# delay-loaded and zlib is not used at all.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
known=" advapi32 clbcatq comdlg32 difxapi gdi32 iertutil imagehlp imm32 kernel32 lpk msctf msvcrt
 normaliz nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shell32 shlwapi urlmon user32 usp10 wininet
 wldap32 ws2_32 "
known="${known//$'\n'/ }"
checked=0
for exe in "$TB/luahost.exe" "$ZIN_BUILD"/*.exe "$TB"/spine/*.exe; do
  [[ -f $exe ]] || continue
  checked=$((checked + 1))
  dump="$(i686-w64-mingw32-objdump -p "$exe")"
  while read -r dll; do
    base="${dll,,}"; base="${base%.dll}"
    [[ $known == *" $base "* ]] || fail "$(basename "$exe") imports $dll, which is no KnownDLL"
  done < <(grep -oP 'DLL Name: \K\S+' <<<"$dump")
  grep -q 'DLL Name: WS2_32.dll' <<<"$dump" || fail "$(basename "$exe"): libcurl not linked (no ws2_32 import)"
  # Delay-load descriptors name the DLL; the symbol is the delay thunk's target.
  for d in crypt32.dll bcrypt.dll; do
    grep -qx "$d" < <(strings -a "$exe") || fail "$(basename "$exe"): no delay-load entry for $d"
  done
  ! strings -a "$exe" | grep -qix 'zlib1.dll' || fail "$(basename "$exe") names zlib1.dll"
done
(( checked >= 1 )) || fail "no program to check"
echo "checked $checked program(s)"
finish
