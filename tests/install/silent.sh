#!/usr/bin/env bash
# The demo product installed silently: files, data files, registry values,
# shortcuts, autostart, shell extensions, service, firewall rules, report;
# then installed again over itself.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch install_silent)"
zelvo_clean
zelvo_netsh_standin
stat_start "$S/reports.jsonl"
wine reg add "$RKEY_CU" /v MerchantID /t REG_SZ /d "" /f /reg:32 >/dev/null 2>&1

# The free space the demo asks for is its payload unpacked, not ten times it.
need="$(sed -n 's/^global_need_disk_space = \([0-9]*\).*/\1/p' "$ZIN_BUILD/gen/scripts/global_var.lua")"
unpacked="$(du -sb "$ZIN_BUILD/product/payload" | cut -f1)"
(( need >= unpacked && need <= unpacked * 5 / 4 )) \
  || fail "global_need_disk_space $need for a payload of $unpacked bytes unpacked"

"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "exit code"

# Files.
for f in Zelvo.exe ZelvoSync.exe ZelvoService.exe Uninstall.exe IShellExtZelvo.dll IShellExtZelvo64.dll \
         shell/ZelvoShell.dll func_helper.dll qmstat.dll udp_qm.dll; do
  [[ -f $PROGRAM_UNIX/$f ]] || fail "payload file $f missing"
done
[[ ! -e $PROGRAM_UNIX/http.cer ]] || fail "http.cer left after the import"
cmp -s "$PROGRAM_UNIX/Uninst.dar0" "$ZIN_BUILD/luac/zelvo_setup/GLOBAL_VAR.LUAC" || fail "Uninst.dar0 differs from GLOBAL_VAR.LUAC"
cmp -s "$PROGRAM_UNIX/Uninst.dar1" "$ZIN_BUILD/luac/zelvo_setup/UNINSTSCRIPT.LUAC" || fail "Uninst.dar1 differs from UNINSTSCRIPT.LUAC"

# The 25 values.
today="$(date +%Y%m%d)"
check_reg_values <<EOT
$RKEY_LM|AppPath|REG_SZ $PROGRAM_DIR
$RKEY_LM|UnionId|REG_DWORD 0x66da
$RKEY_LM|OEMUnionId|REG_DWORD 0x32c8
$RKEY_LM|OemID|REG_DWORD 0x1
$RKEY_LM|UserID|REG_BINARY 00
$RKEY_CU|AppPath|REG_SZ $PROGRAM_DIR
$RKEY_CU|UnionId|REG_DWORD 0x66da
$RKEY_CU|OEMUnionId|REG_DWORD 0x32c8
$RKEY_CU|OemID|REG_DWORD 0x1
$RKEY_CU|UserID|REG_BINARY 00
$RKEY_CU|DisplayVersion|REG_SZ 2.0.0.16
$RKEY_CU|Version|REG_DWORD 0xbebc210
$UKEY|DisplayIcon|REG_SZ $PROGRAM_DIR\\Zelvo.exe
$UKEY|DisplayName|REG_SZ Zelvo 看图
$UKEY|DisplayVersion|REG_SZ 2.0.0.16
$UKEY|EstimatedSize|REG_DWORD 0x2800
$UKEY|NoModify|REG_DWORD 0x1
$UKEY|NoRepair|REG_DWORD 0x1
$UKEY|Publisher|REG_SZ Zelvo 软件工作室
$UKEY|UninstallString|REG_SZ "$PROGRAM_DIR\\Uninstall.exe"
$UKEY|QuietUninstallString|REG_SZ "$PROGRAM_DIR\\Uninstall.exe" /S
$UKEY|URLInfoAbout|REG_SZ https://www.zelvo.example/
$UKEY|HelpLink|REG_SZ https://www.zelvo.example/support/group.html
$UKEY|InstallLocation|REG_SZ $PROGRAM_DIR
$UKEY|InstallDate|REG_SZ $today
$RKEY_CU|StartMenuShortcutChk|REG_DWORD 0x1
$RKEY_CU|MerchantID|REG_SZ 1000026330
$RUN_KEY|Zelvo|REG_SZ "$PROGRAM_DIR\\Zelvo.exe" /auto
EOT

# Shortcuts.
"${WR[@]}" "$TB/lnkread.exe" "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Zelvo 看图\\Zelvo 看图.lnk" "$(dos "$S/menu.txt")"
check_contains "$S/menu.txt" "target=$PROGRAM_DIR\\Zelvo.exe" "start-menu link target"
check_contains "$S/menu.txt" "args=/menu" "start-menu link arguments"
"${WR[@]}" "$TB/lnkread.exe" "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Zelvo 看图\\卸载Zelvo 看图.lnk" "$(dos "$S/unlnk.txt")"
check_contains "$S/unlnk.txt" "target=$PROGRAM_DIR\\Uninstall.exe" "uninstall link target"
[[ -f "$DESKTOP_UNIX/Zelvo 看图.lnk" ]] || fail "desktop shortcut missing"

# Shell extensions through the 64-bit regsvr32 (64-bit view).
for c in '{8F2D4A61-3B7C-4E19-A5D2-6C0E9B4F7A52}' '{A3E5C7B9-1D2F-4A6B-8C0E-4F6A8B2C9D73}'; do
  reg_key_exists "HKCR\\CLSID\\$c\\InprocServer32" 64 || fail "shell extension $c not registered (64-bit view)"
done

# Service and firewall rules.
"${WR[@]}" "$TB/svcstate.exe" ZelvoSvc > "$S/svc.txt"
check_contains "$S/svc.txt" "RUNNING" "service running"
check_contains "$S/svc.txt" "start=2" "service starts automatically"
tr -d '\r' < "$NETSH_LOG" > "$S/netsh.txt" 2>/dev/null
check_eq "$(wc -l < "$S/netsh.txt" | tr -d ' ')" 3 "three netsh calls"
check_contains "$S/netsh.txt" 'advfirewall firewall delete rule name="Zelvo"' "rule deleted first"
check_contains "$S/netsh.txt" "advfirewall firewall add rule name=\"Zelvo\" dir=in program=\"$PROGRAM_DIR\\ZelvoSync.exe\" action=allow" "inbound rule"
check_contains "$S/netsh.txt" "advfirewall firewall add rule name=\"Zelvo\" dir=out program=\"$PROGRAM_DIR\\ZelvoSync.exe\" action=allow" "outbound rule"

# Second install over the first: same folder, kind 3, MerchantID left alone.
wine reg add "$RKEY_CU" /v MerchantID /t REG_SZ /d "keep-me" /f /reg:32 >/dev/null 2>&1
"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "exit code of the second install"
check_eq "$(reg_value "$RKEY_CU" MerchantID)" "REG_SZ keep-me" "MerchantID left as it was"
stat_stop
check_eq "$(report_kinds "$S/reports.jsonl")" "1 3" "install reports: kind 1, then kind 3 over the first"
check_contains "$S/reports.jsonl" '"path": "/api/InstallStat"' "HTTP install report"
zelvo_clean
finish
