#!/usr/bin/env bash
# Install folder on another drive than the temporary folder: a payload file that
# cannot be overwritten but can be moved goes to <parent>\del_reboot, is
# scheduled for deletion at reboot, and the new file is written.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch install_staging)"
zelvo_clean
zelvo_netsh_standin
mkdir -p "$S/edrive"
rm -f "$WINEPREFIX/dosdevices/e:"; ln -s "$S/edrive" "$WINEPREFIX/dosdevices/e:"
trap 'rm -f "$WINEPREFIX/dosdevices/e:"' EXIT
stat_start "$S/reports.jsonl"
"${WR[@]}" "$SETUP" '-path=E:\Apps\Zelvo' /InstallSlience true
check_eq "$?" 0 "first install exit code"
target="$S/edrive/Apps/Zelvo/ZelvoSync.exe"
[[ -f $target ]] || fail "installed into E:"
printf 'old' > "$target"
# The holder's window, and so its "ready" line, comes after the file is open.
"${WR[@]}" "$TB/dummy.exe" --hold 'E:\Apps\Zelvo\ZelvoSync.exe' --share rd --sleep 60000 \
  --window ZinHolder --log "$(dos "$S/holder.log")" &
holder=$!
wait_for 30 grep -q ready "$S/holder.log" || fail "holder did not open ZelvoSync.exe"
wine reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations /f >/dev/null 2>&1
"${WR[@]}" "$SETUP" '-path=E:\Apps\Zelvo' /InstallSlience true
check_eq "$?" 0 "second install exit code"
cmp -s "$target" "$ZIN_BUILD/product/payload/ZelvoSync.exe" || fail "new ZelvoSync.exe not written"
wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null \
  | iconv -f GBK -t UTF-8 | tr -d '\r' > "$S/pending.txt"
grep -qi 'E:\\Apps\\del_reboot\\JsZ' "$S/pending.txt" || fail "moved file not scheduled for deletion"
grep -qi 'E:\\Apps\\del_reboot' "$S/pending.txt" || fail "staging folder not scheduled"
# Only the moved file is in the staging folder: no empty name of its own.
check_eq "$(find "$S/edrive/Apps/del_reboot" -type f | wc -l | tr -d ' ')" 1 "files in E:\\Apps\\del_reboot"
check_eq "$(cat "$S/edrive/Apps/del_reboot"/* 2>/dev/null)" "old" "the moved file"
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
zelvo_clean

# Install folder on the temporary folder's drive: the held file goes to the
# temporary folder, and nothing else of the run stays there.
TEMP_UNIX="$WINEPREFIX/drive_c/users/$(whoami)/Temp"
rm -f "$TEMP_UNIX"/JsZ*.tmp
"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "install on C: exit code"
printf 'old' > "$PROGRAM_UNIX/ZelvoSync.exe"
# Its window comes after the file is open.
"${WR[@]}" "$TB/dummy.exe" --hold "$PROGRAM_DIR\\ZelvoSync.exe" --share rd --window ZinStagingHolder --sleep 60000 &
holder=$!
"${WR[@]}" "$TB/uidriver.exe" wait ZinStagingHolder --timeout 30 || fail "holder did not start"
"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "second install on C: exit code"
cmp -s "$PROGRAM_UNIX/ZelvoSync.exe" "$ZIN_BUILD/product/payload/ZelvoSync.exe" || fail "new ZelvoSync.exe not written on C:"
find "$TEMP_UNIX" -maxdepth 1 -name 'JsZ*.tmp' > "$S/tmpfiles.txt"
check_eq "$(wc -l < "$S/tmpfiles.txt" | tr -d ' ')" 1 "JsZ*.tmp files in %TEMP%"
while IFS= read -r f; do
  check_eq "$(cat "$f")" "old" "the moved file in %TEMP%"
done < "$S/tmpfiles.txt"
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
rm -f "$TEMP_UNIX"/JsZ*.tmp
stat_stop
zelvo_clean
finish
