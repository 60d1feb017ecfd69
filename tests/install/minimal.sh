#!/usr/bin/env bash
# A product of its own with just a main program and data files (no second
# program, service, shell extensions, helper or statistics library), installed
# silently with the shipped scripts and removed by its uninstaller: each
# missing piece is skipped with a log line, nothing of the demo is touched,
# and the uninstall leaves nothing.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
S="$(scratch install_minimal)"
MINI="$TB/install/MiniSetup.exe"
MDIR='C:\Program Files (x86)\ZinMini'
MUNIX="$WINEPREFIX/drive_c/Program Files (x86)/ZinMini"
MUKEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\ZinMini'
MKEY_LM='HKLM\SOFTWARE\ZinMini'
MKEY_CU='HKCU\SOFTWARE\ZinMini'
MENU_UNIX="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/迷你 测试"
TEMP_UNIX="$WINEPREFIX/drive_c/users/$(whoami)/Temp"
LOG="$TEMP_UNIX/Install_$(date +%Y-%m-%d).log"
mini_clean() {
  for k in "$MKEY_LM" "$MKEY_CU" "$MUKEY"; do wine reg delete "$k" /f /reg:32 >/dev/null 2>&1; done
  wine reg delete "$RUN_KEY" /v ZinMini /f >/dev/null 2>&1
  rm -rf "$MUNIX" "$MENU_UNIX"
}
mini_clean
zelvo_netsh_standin
rm -f "$NETSH_LOG"
pending_clear
demo_before="$(wine reg query 'HKLM\SOFTWARE\Zelvo' /reg:32 2>&1 | tr -d '\r')"

"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc")" "$(dos "$MINI")" /InstallSlience true
check_eq "$(tr -d '\r\n' < "$S/rc" 2>/dev/null)" 0 "install exit code"
cp "$LOG" "$S/install.log" || fail "no install log"

# The payload, byte for byte, and the data files for the uninstaller.
(cd "$TB/install/mini_payload" && find . -type f) | sort > "$S/want.txt"
while IFS= read -r f; do
  cmp -s "$TB/install/mini_payload/$f" "$MUNIX/$f" || fail "payload file $f not installed as packaged"
done < "$S/want.txt"
[[ -f $MUNIX/Uninst.dar0 && -f $MUNIX/Uninst.dar1 ]] || fail "uninstaller data files missing"

# The product's own values; none of the demo's.
check_reg_values <<EOT
$MKEY_LM|AppPath|REG_SZ $MDIR
$MKEY_CU|UnionId|REG_DWORD 0x66bd
$MKEY_CU|DisplayVersion|REG_SZ 1.2.3.4
$MUKEY|DisplayName|REG_SZ 迷你 测试
$MUKEY|DisplayIcon|REG_SZ $MDIR\\Mini.exe
$MUKEY|Publisher|REG_SZ 迷你 工作室
$MUKEY|EstimatedSize|REG_DWORD 0x7d0
$MUKEY|UninstallString|REG_SZ "$MDIR\\Uninstall.exe"
$MKEY_CU|StartMenuShortcutChk|REG_DWORD 0x1
$RUN_KEY|ZinMini|REG_SZ "$MDIR\\Mini.exe" /auto
EOT
check_eq "$(reg_value "$RUN_KEY" Zelvo)" "" "no autostart value of the demo"
check_eq "$(wine reg query 'HKLM\SOFTWARE\Zelvo' /reg:32 2>&1 | tr -d '\r')" "$demo_before" "demo product key untouched"
[[ -f "$MENU_UNIX/迷你 测试.lnk" && -f "$MENU_UNIX/卸载迷你 测试.lnk" ]] || fail "start-menu links missing"

# Each piece the product lacks: skipped, with its log line; nothing called.
for line in "service removal skipped" "no func_helper.dll in the payload, helper steps skipped" \
            "no shell extension in the payload, registration skipped" \
            "no second program in the payload, firewall rules skipped" \
            "no service program in the payload, service skipped" \
            "no qmstat.dll in the payload, install report skipped"; do
  check_contains "$S/install.log" "$line" "log line"
done
[[ ! -s $NETSH_LOG ]] || fail "netsh called for a product without firewall rules: $(cat "$NETSH_LOG")"
"${WR[@]}" "$TB/svcstate.exe" ZinMiniSvc > "$S/svc.txt"
check_contains "$S/svc.txt" "MISSING" "no service"

# The uninstall leaves nothing.
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/urc")" "$MDIR\\Uninstall.exe" /S
check_eq "$(tr -d '\r\n' < "$S/urc" 2>/dev/null)" 0 "uninstaller exit code"
for k in "$MKEY_LM" "$MKEY_CU" "$MUKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
check_eq "$(reg_value "$RUN_KEY" ZinMini)" "" "autostart value removed"
[[ ! -e $MENU_UNIX ]] || fail "start-menu folder left"
check_left_scheduled "uninstall" "$MUNIX" "$MDIR" "$S/pending.txt"
[[ ! -s $NETSH_LOG ]] || fail "netsh called by the uninstall: $(cat "$NETSH_LOG")"
check_eq "$(wine reg query 'HKLM\SOFTWARE\Zelvo' /reg:32 2>&1 | tr -d '\r')" "$demo_before" "demo product key untouched"
mini_clean
finish
