#!/usr/bin/env bash
# Uninstall of a product installed on another drive than the temporary folder,
# with a program of the product still running from the install folder: what
# cannot be deleted (that program, and the uninstaller's own waiting original)
# goes to <parent>\del_reboot, which then holds just those files, each
# scheduled for deletion at reboot with the folder; no empty temporary name is
# left there. The product's keys go and the exit code is 0.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
S="$(scratch uninstall_otherdrive)"
zelvo_clean
zelvo_netsh_standin
pending_clear
mkdir -p "$S/edrive"
rm -f "$WINEPREFIX/dosdevices/e:"; ln -s "$S/edrive" "$WINEPREFIX/dosdevices/e:"
holder=""
trap 'rm -f "$WINEPREFIX/dosdevices/e:"; [[ -n $holder ]] && kill "$holder" 2>/dev/null; zelvo_clean' EXIT
E_DIR='E:\Apps\Zelvo'
STAGE="$S/edrive/Apps/del_reboot"

"${WR[@]}" "$SETUP" "/path:$E_DIR" /InstallSlience true
check_eq "$?" 0 "install exit code"
[[ -f $S/edrive/Apps/Zelvo/Zelvo.exe ]] || fail "not installed into E:"
[[ ! -e $STAGE ]] || fail "del_reboot made by an install that moved nothing"
cp "$TB/dummy.exe" "$S/edrive/Apps/Zelvo/ZelvoService.exe"
# A program of the product still running from the install folder (its
# service program, stopped as a service, not by name); its window comes once
# it runs.
"${WR[@]}" "$E_DIR\\ZelvoService.exe" --window ZinUninstHolder --sleep 120000 &
holder=$!
"${WR[@]}" "$TB/uidriver.exe" wait ZinUninstHolder --timeout 30 || fail "program in the install folder did not start"

"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc")" "$E_DIR\\Uninstall.exe" /S
check_eq "$(tr -d '\r\n' < "$S/rc" 2>/dev/null)" 0 "uninstaller exit code"
for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
[[ -z $(find "$S/edrive/Apps/Zelvo" -type f 2>/dev/null) ]] || fail "install folder not emptied"
pending_list > "$S/pending.txt"
find "$STAGE" -type f > "$S/staged.txt" 2>/dev/null
check_eq "$(wc -l < "$S/staged.txt" | tr -d ' ')" 2 "files in del_reboot"
running=0 uninstaller=0
while IFS= read -r f; do
  cmp -s "$f" "$TB/dummy.exe" && running=$((running + 1))
  cmp -s "$f" "$ZIN_BUILD/product/payload/Uninstall.exe" && uninstaller=$((uninstaller + 1))
  grep -qixF "E:\\Apps\\del_reboot\\$(basename "$f")" "$S/pending.txt" || fail "$(basename "$f") not scheduled"
done < "$S/staged.txt"
check_eq "$running $uninstaller" "1 1" "the running program and the uninstaller's original in del_reboot"
grep -qixF 'E:\Apps\del_reboot' "$S/pending.txt" || fail "del_reboot not scheduled"
kill -0 "$holder" 2>/dev/null || fail "the running program ended"
finish
