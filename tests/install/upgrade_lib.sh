# Shared steps of the upgrade tests (source after lib.sh, zelvo.sh and uninst.sh):
# version N of the demo product (2.0.0.16, with data\dropped.txt) and N+1
# (2.0.1.0: Zelvo.exe changed, data\added.txt added, data\dropped.txt dropped:
# the upgrade removes it, as N's record names it).
SETUP_N="$TB/install/ZelvoSetupN.exe"
SETUP_NEXT="$TB/install/ZelvoSetupNext.exe"
PAY_N="$TB/install/upgrade_n"
PAY_NEXT="$TB/install/upgrade_next"
# N goes to a folder of its own choice; N+1 must find it in the registry.
UP_DIR='C:\Zelvo Apps\Zelvo'
UP_UNIX="$WINEPREFIX/drive_c/Zelvo Apps/Zelvo"
TEMP_UNIX="$WINEPREFIX/drive_c/users/$(whoami)/Temp"

upgrade_clean() {
  zelvo_clean
  rm -rf "$WINEPREFIX/drive_c/Zelvo Apps"
  rm -f "$TEMP_UNIX"/JsZ*.tmp
}

# Installs N silently and starts its main program; sets MAIN_PID.
install_n_running() {
  upgrade_clean
  pending_clear
  "${WR[@]}" "$SETUP_N" "/path:$UP_DIR" /InstallSlience true
  check_eq "$?" 0 "$1: exit code of N"
  cmp -s "$UP_UNIX/Zelvo.exe" "$PAY_N/Zelvo.exe" || fail "$1: N's Zelvo.exe not installed"
  [[ -f $UP_UNIX/data/dropped.txt ]] || fail "$1: N's data\\dropped.txt not installed"
  check_eq "$(reg_value "$RKEY_CU" MerchantID)" "REG_SZ 1000026330" "$1: MerchantID of the first install"
  wine reg add "$RKEY_CU" /v MerchantID /t REG_SZ /d "keep-me" /f /reg:32 >/dev/null 2>&1
  "${WR[@]}" "$UP_DIR\\Zelvo.exe" &
  MAIN_PID=$!
  "${WR[@]}" "$TB/uidriver.exe" wait ZelvoMainWindow --timeout 30 || fail "$1: N's Zelvo.exe did not start"
  # What N+1 must keep is there when it starts (a loss is then N+1's).
  check_eq "$(reg_value "$RKEY_CU" MerchantID)" "REG_SZ keep-me" "$1: MerchantID before N+1"
  check_eq "$(reg_value "$RKEY_CU" UnionId)" "REG_DWORD 0x66da" "$1: UnionId before N+1"
}

# The old main program ended (bounded wait).
main_ended() {
  local i
  for i in $(seq 300); do kill -0 "$MAIN_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$MAIN_PID" 2>/dev/null; then
    fail "$1: N's Zelvo.exe still running after the upgrade"
    kill "$MAIN_PID" 2>/dev/null
  fi
  wait "$MAIN_PID" 2>/dev/null
}

# What N+1 over N leaves, whatever ran it.
check_next_installed() {
  local f
  while IFS= read -r f; do
    [[ $f == ./http.cer ]] && continue  # imported, then deleted
    cmp -s "$PAY_NEXT/$f" "$UP_UNIX/$f" || fail "$1: $f is not N+1's"
  done < <(cd "$PAY_NEXT" && find . -type f)
  # N recorded it and nobody changed it since: the upgrade removes it.
  [[ ! -e $UP_UNIX/data/dropped.txt ]] || fail "$1: the file N+1 dropped stays"
  [[ -f $UP_UNIX/Uninst.rec ]] || fail "$1: no install record"
  check_not_contains "$UP_UNIX/Uninst.rec" "dropped.txt" "$1: the record names the dropped file"
  [[ ! -e $PROGRAM_UNIX ]] || fail "$1: N+1 went to the default folder"
  cmp -s "$UP_UNIX/Uninst.dar0" "$ZIN_BUILD/luac/fx_upgrade_next/GLOBAL_VAR.LUAC" || fail "$1: Uninst.dar0 is not N+1's"
  check_reg_values "$1" <<EOT
$UKEY|InstallLocation|REG_SZ $UP_DIR
$UKEY|DisplayVersion|REG_SZ 2.0.1.0
$RKEY_CU|DisplayVersion|REG_SZ 2.0.1.0
$RKEY_CU|Version|REG_DWORD 0xbebe910
$RKEY_LM|AppPath|REG_SZ $UP_DIR
$RKEY_CU|UnionId|REG_DWORD 0x66da
$RKEY_LM|UnionId|REG_DWORD 0x66da
$RKEY_CU|MerchantID|REG_SZ keep-me
EOT
  # The service: stopped and removed before the files, then installed again.
  "${WR[@]}" "$TB/svcstate.exe" ZelvoSvc > "$S/svc.txt"
  check_contains "$S/svc.txt" "RUNNING" "$1: service running"
  check_contains "$S/svc.txt" "binary=\"$UP_DIR\\ZelvoService.exe\"" "$1: service of the install folder"
  # Nothing was in use: no file of the install moved aside.
  pending_list > "$S/pending.txt"
  check_not_contains "$S/pending.txt" 'JsZ' "$1: payload file moved aside and scheduled"
  [[ -z $(find "$TEMP_UNIX" -maxdepth 1 -name 'JsZ*.tmp' 2>/dev/null) ]] || fail "$1: JsZ*.tmp left in %TEMP%"
}

# The uninstall of N+1 leaves nothing: no file, no key.
check_uninstall_leaves_nothing() {
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/urc")" "$UP_DIR\\Uninstall.exe" /S
  check_eq "$(tr -d '\r\n' < "$S/urc" 2>/dev/null)" 0 "uninstaller exit code"
  for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
  "${WR[@]}" "$TB/svcstate.exe" ZelvoSvc > "$S/svc.txt"
  check_contains "$S/svc.txt" "MISSING" "service removed"
  [[ ! -e $UP_UNIX/data/dropped.txt ]] || fail "the file N+1 dropped left after the uninstall"
  check_left_scheduled "uninstall of N+1" "$UP_UNIX" "$UP_DIR" "$S/pending.txt"
}
