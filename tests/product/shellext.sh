#!/usr/bin/env bash
# The shell extensions: regsvr32 /s (and /i /s, as the install script calls it)
# writes the class and the context-menu handler entry, /u /s removes them; the
# class object and unload answers work, loaded directly and through the registry.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
B='D:\product\bin'
REG32='C:\windows\syswow64\regsvr32.exe'   # the 32-bit regsvr32
REG64='C:\windows\system32\regsvr32.exe'   # the 64-bit one of the 64-bit prefix
out="$(scratch product-shellext)"
# dll | class id | handler name | regsvr32 | registry view | checker
cases=(
  "IShellExtZelvo.dll|{6C1B8E52-4D3A-4F0B-9E47-2A8D5C7F1B31}|ZelvoShellExt|$REG32|32|prodcheck.exe"
  "IShellExtZelvo64.dll|{8F2D4A61-3B7C-4E19-A5D2-6C0E9B4F7A52}|ZelvoShellExt64|$REG64|64|prodcheck64.exe"
  'shell\ZelvoShell.dll|{A3E5C7B9-1D2F-4A6B-8C0E-4F6A8B2C9D73}|ZelvoShell|'"$REG64"'|64|prodcheck64.exe'
)
query() {  # query KEY VIEW -> reg output (exit code kept)
  "${WR[@]}" reg query "$1" /s "/reg:$2" 2>/dev/null | iconv -f GBK -t UTF-8 | tr -d '\r'
}
has_key() { "${WR[@]}" reg query "$1" "/reg:$2" >/dev/null 2>&1; }
regsvr() { "${WR[@]}" "$@" >/dev/null 2>&1; echo $?; }
for c in "${cases[@]}"; do
  IFS='|' read -r dll clsid handler regsvr view checker <<<"$c"
  path="$B\\$dll"
  key="HKCR\\CLSID\\$clsid"
  hkey="HKCR\\*\\shellex\\ContextMenuHandlers\\$handler"
  regsvr "$regsvr" /u /s "$path" >/dev/null

  for how in "/s" "/i /s"; do
    # shellcheck disable=SC2086
    check_eq "$(regsvr "$regsvr" $how "$path")" 0 "$dll: regsvr32 $how"
    q="$(query "$key" "$view")"
    check_contains <(echo "$q") "$handler" "$dll ($how): class name"
    check_contains <(echo "$q") "InprocServer32" "$dll ($how): InprocServer32 key"
    check_contains <(echo "$q") "$path" "$dll ($how): server path"
    check_contains <(echo "$q") "ThreadingModel    REG_SZ    Apartment" "$dll ($how): threading model"
    check_contains <(query "$hkey" "$view") "$clsid" "$dll ($how): context-menu handler entry"
  done
  if [[ $view == 64 ]]; then
    has_key "$key" 32 && fail "$dll: 64-bit class must not land in the 32-bit view"
  fi

  # Created through the registry in a process of the DLL's bitness.
  "${WR[@]}" "$TB/$checker" cocreate "$clsid" "$(dos "$out/co-$handler.txt")"
  check_contains "$out/co-$handler.txt" "cocreate=0x00000000" "$dll: CoCreateInstance"
  check_contains "$out/co-$handler.txt" "menu_text=用 Zelvo 看图打开" "$dll: menu entry"

  check_eq "$(regsvr "$regsvr" /u /s "$path")" 0 "$dll: regsvr32 /u /s"
  has_key "$key" "$view" && fail "$dll: class key left after /u"
  has_key "$hkey" "$view" && fail "$dll: handler entry left after /u"
  check_eq "$(regsvr "$regsvr" /u /s "$path")" 0 "$dll: /u /s when not registered"
  "${WR[@]}" "$TB/$checker" cocreate "$clsid" "$(dos "$out/gone-$handler.txt")"
  check_not_contains "$out/gone-$handler.txt" "cocreate=0x00000000" "$dll: not creatable after /u"

  # The server's own answers, loaded directly.
  f="$out/com-$handler.txt"
  "${WR[@]}" "$TB/$checker" com "$path" "$clsid" "$(dos "$f")"
  for want in export_DllRegisterServer=1 export_DllUnregisterServer=1 export_DllInstall=1 \
              unload_at_start=0x00000000 other_clsid=0x80040111 other_clsid_null=1 factory=0x00000000 \
              unload_with_factory=0x00000001 aggregation=0x80040110 unload_locked=0x00000001 \
              unload_unlocked=0x00000000 create=0x00000000 unload_with_object=0x00000001 \
              qi_shellextinit=0x00000000 initialize_null=0x80070057 invoke_uninitialised=0x80004005 \
              query_hr=0x00000001 menu_items=1 default_only_items=0 "menu_text=用 Zelvo 看图打开" \
              unload_at_end=0x00000000; do
    check_contains "$f" "$want" "$dll: com"
  done
done
check_eq "$(ls "$out"/com-*.txt | wc -l)" 3 "three servers checked"
finish
