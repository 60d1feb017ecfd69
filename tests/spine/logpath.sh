#!/usr/bin/env bash
# A temporary folder that cannot hold the log (too long for GetTempPathW, or a
# drive root) means no log: nothing is written at a drive root and the
# retention sweep deletes nothing there.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch spine_logpath)"
export ZIN_FX_MUTEX="Global\\ZinLogPath-$$"
today="Install_$(date +%Y-%m-%d).log"
roots=("$ZIN_BUILD" "$WINEPREFIX/drive_c")   # D:\ (the working drive) and C:\
cleanup() { for r in "${roots[@]}"; do rm -f "$r/Install_2020-01-01.log" "$r/Install_keep.txt"; done; }
trap cleanup EXIT
long="D:\\tests\\$(printf 't%.0s' $(seq 300))"
for tmp in "$long" 'D:\' 'C:\'; do
  for r in "${roots[@]}"; do echo canary > "$r/Install_2020-01-01.log"; echo canary > "$r/Install_keep.txt"; done
  rm -f "$S/ev"
  # TMP and TEMP as the process sees them; Wine would otherwise set its own.
  printf '@set "TMP=%s"\r\n@set "TEMP=%s"\r\n@set "ZIN_FX_OUT=%s"\r\n@%s /InstallSlience true\r\n@exit %%ERRORLEVEL%%\r\n' \
    "$tmp" "$tmp" "$(dos "$S/ev")" "$(dos "$TB/spine/fx_events.exe")" > "$S/run.bat"
  (cd "$TB" && "${WR[@]}" cmd /c "$(dos "$S/run.bat")" >/dev/null 2>&1)
  check_eq "$?" 0 "exit code with TMP=${tmp:0:20}"
  check_contains "$S/ev" "AfterComplete" "the run completes without a log (TMP=${tmp:0:20})"
  check_contains "$S/ev" "TEMP=$tmp" "the run saw the temporary folder of the case"
  for r in "${roots[@]}"; do
    [[ -e $r/$today ]] && fail "log written at a drive root ($r) with TMP=${tmp:0:20}"
    [[ -e $r/Install.log ]] && fail "Install.log at a drive root ($r) with TMP=${tmp:0:20}"
    [[ -e $r/Install_2020-01-01.log && -e $r/Install_keep.txt ]] \
      || fail "the retention sweep deleted files at a drive root ($r) with TMP=${tmp:0:20}"
  done
  rm -f "${roots[0]}/$today" "${roots[1]}/$today"
done
finish
