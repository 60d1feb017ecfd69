#!/usr/bin/env bash
# Install the demo product silently, then remove it with its own uninstaller.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch install_uninstall)"
zelvo_clean
zelvo_netsh_standin
stat_start "$S/reports.jsonl"
pending() {
  reg_query936 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations | tr -d '\r'
}
wine reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations /f >/dev/null 2>&1

"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "install exit code"
[[ -f $PROGRAM_UNIX/Uninstall.exe ]] || fail "Uninstall.exe not installed"

"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc")" "$PROGRAM_DIR\\Uninstall.exe" /S
check_eq "$(tr -d '\r\n' < "$S/rc")" 0 "uninstaller exit code"

"${WR[@]}" "$TB/svcstate.exe" ZelvoSvc > "$S/svc.txt"
check_contains "$S/svc.txt" "MISSING" "service removed"
for c in '{8F2D4A61-3B7C-4E19-A5D2-6C0E9B4F7A52}' '{A3E5C7B9-1D2F-4A6B-8C0E-4F6A8B2C9D73}'; do
  ! reg_key_exists "HKCR\\CLSID\\$c" 64 || fail "shell extension $c still registered"
done
[[ ! -e "$DESKTOP_UNIX/Zelvo 看图.lnk" ]] || fail "desktop shortcut left"
[[ ! -e $PROGRAMS_UNIX ]] || fail "start-menu folder left"
for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do ! reg_key_exists "$k" || fail "key $k left"; done
check_eq "$(reg_value "$RUN_KEY" Zelvo)" "" "autostart value removed"
# The firewall rules the install added, deleted through netsh by its full path.
tr -d '\r' < "$NETSH_LOG" > "$S/netsh.txt" 2>/dev/null
sed -n 4p "$S/netsh.txt" > "$S/netsh4.txt"
check_contains "$S/netsh4.txt" \
  "advfirewall firewall delete rule name=\"Zelvo\" program=\"$PROGRAM_DIR\\ZelvoSync.exe\"" "firewall rules deleted"
# The renames pending now, exactly and all of them deletions: the install's
# log; the installed Uninstall.exe, running while its copy works, moved into
# the temporary folder as a JsZ file; the copy's files, then its folder; the
# install folder only if it is still there, and then with no file in it.
[[ -e $PROGRAM_UNIX ]] && { [[ -z $(find "$PROGRAM_UNIX" -type f) ]] || fail "files left in the install folder"; }
pending > "$S/pending.txt"
temp="$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')"
python3 - "$S/pending.txt" "$temp" "$(unix "$temp")" "$ZIN_BUILD/product/payload/Uninstall.exe" \
  "$([[ -e $PROGRAM_UNIX ]] && echo "$PROGRAM_DIR")" > "$S/renames.txt" <<'PY' \
  || fail "pending renames after the uninstall: $(cat "$S/renames.txt")"
import filecmp, os, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
temp, temp_unix, image, folder = sys.argv[2:6]
m = re.search(r"REG_MULTI_SZ\s+(.*)", text)
parts = m.group(1).split("\\0") if m else []
pairs = [(parts[i], parts[i + 1]) for i in range(0, len(parts) - 1, 2)]
t = re.escape("\\??\\" + temp) + r"\\"
copy = r"ZinUninst_([0-9A-F]{8})"
want = [t + r"Install\.log", t + r"(JsZ[0-9A-Fa-f]{1,4}\.tmp)", t + copy + r"\\Uninstall\.exe",
        t + copy + r"\\qmstat\.dll", t + copy + r"\\udp_qm\.dll",
        t + copy + r"\\Uninstall_\d{4}-\d{2}-\d{2}\.log", t + copy]
if folder:
    want.append(re.escape("\\??\\" + folder))
problems, copies = [], set()
if not temp or len(pairs) != len(want):
    problems.append("%d renames, want %d (temporary folder %r)" % (len(pairs), len(want), temp))
for (src, dst), w in zip(pairs, want):
    m = re.fullmatch(w, src)
    if not m or dst:
        problems.append("%s -> %r, want a deletion of %s" % (src, dst, w))
    elif "JsZ" in w:
        if not filecmp.cmp(os.path.join(temp_unix, m.group(1)), image, shallow=False):
            problems.append("%s is not the moved Uninstall.exe" % src)
    elif m.groups():
        copies.add(m.group(1))
if len(copies) > 1:
    problems.append("files of more than one copy: %s" % sorted(copies))
print("; ".join(problems) if problems else "ok")
for p in pairs:
    print("  %s -> %r" % p)
sys.exit(1 if problems else 0)
PY
stat_stop
check_eq "$(report_kinds "$S/reports.jsonl")" "1 2" "install reported as 1, uninstall as 2"
check_contains "$S/reports.jsonl" '"path": "/api/UnInstallStat"' "HTTP uninstall report"

# Installing again after the removal behaves like a first installation.
stat_start "$S/reports2.jsonl"
"${WR[@]}" "$SETUP" /InstallSlience true
check_eq "$?" 0 "second install exit code"
stat_stop
check_eq "$(report_kinds "$S/reports2.jsonl")" "1" "install after uninstall reported as kind 1"
zelvo_clean
finish
