#!/usr/bin/env bash
# A second product (its own names, key, programs, service; Chinese file names,
# an empty file, nested folders, no statistics library), packaged with
# tools/package.sh as its publisher would: installed silently, then removed
# with the uninstaller that packaging added. Nothing of the demo product is
# written or carried.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/publisher/lib.sh"
S="$(scratch publisher_install)"
unset SOURCE_DATE_EPOCH   # the payload's own times go into the archive
q_clean
python3 "$ZIN_SOURCE/tests/publisher/mkicon.py" "$S/icon.ico" 2a9d6b
q_package "$S" 3.1.0.7 QingtianSetup.exe --icon icon.ico || fail "packaging failed"
SETUP_Q="$S/out/QingtianSetup.exe"
[[ -f $SETUP_Q ]] || { fail "no installer written"; finish; }

# What the installer carries: the product's key and icon, no statistics, no demo value.
u16() { python3 -c 'import sys; sys.stdout.buffer.write(sys.argv[1].encode("utf-16-le"))' "$1"; }
has() { python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if bytes.fromhex(sys.argv[2]) in data else 1)
PY
}
hex16() { u16 "$1" | od -An -v -tx1 | tr -d ' \n'; }
has "$SETUP_Q" "$(hex16 'SOFTWARE\Qingtian')" || fail "installer does not carry the product key"
! has "$SETUP_Q" "$(hex16 'SOFTWARE\Zelvo')" || fail "installer carries the demo's key"
# (the resource directory holds the name counted: 13 characters)
! has "$SETUP_Q" "0d00$(hex16 'STATLIBSHA256')" || fail "installer records a statistics library"
! has "$SETUP_Q" "$(hex16 '127.0.0.1')" || fail "installer carries the demo's dispatch host"
icon_bytes="$(tail -c +63 "$S/icon.ico" | head -c 64 | od -An -v -tx1 | tr -d ' \n')"
has "$SETUP_Q" "$icon_bytes" || fail "installer lacks the product's icon"
for t in 晴天笔记 晴天软件; do has "$SETUP_Q" "$(hex16 "$t")" || fail "installer's version information lacks $t"; done
for t in Zelvo 'Zelvo 看图' zelvo.example; do
  ! has "$Q_PKG_BUILD/publisher/skin/skin.zip" "$(printf '%s' "$t" | od -An -v -tx1 | tr -d ' \n')" ||
    fail "skin carries the demo's text '$t'"
done
# The default skin speaks of the product only: no demo text, slide or code picture.
unzip -p "$Q_PKG_BUILD/publisher/skin/skin.zip" Layout/Layout.xml > "$S/layout.xml" || fail "skin has no layout"
for t in 扫码 公众号 看图 Zelvo 'Tag="2000"'; do ! grep -qF -- "$t" "$S/layout.xml" || fail "skin layout carries the demo's '$t'"; done
grep -qF 'name="CheckAutoStartup"' "$S/layout.xml" || fail "skin has no start-up box that the configuration drives"
! unzip -l "$Q_PKG_BUILD/publisher/skin/skin.zip" | grep -q QuickMark || fail "skin carries a completion picture nobody configured"
grep -q '^global_need_disk_space = ' "$Q_PKG_BUILD/publisher/global_var.lua" || fail "disk space not set"
payload_size="$(find "$S/payload" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')"
uninst_size="$(stat -c %s "$Q_PKG_BUILD/publisher/uninstaller/Uninstall.exe")"
need=$((payload_size + uninst_size))
check_eq "$(sed -n 's/^global_need_disk_space = //p' "$Q_PKG_BUILD/publisher/global_var.lua")" "$need" \
  "disk space: the unpacked payload with the uninstaller"

snap_demo() { for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do echo "[$k]"; reg_dump "$k"; done; }
snap_demo > "$S/demo_before.txt"

"${WR[@]}" "$SETUP_Q" /InstallSlience true
check_eq "$?" 0 "install exit code"

# Files: every payload file with its bytes, and our uninstaller beside them.
tree_sums "$S/payload" > "$S/want.txt"
tree_sums "$Q_UNIX" | grep -v -e ' Uninstall.exe$' -e ' Uninst.dar[01]$' -e ' Uninst.rec$' > "$S/got.txt"
cmp -s "$S/want.txt" "$S/got.txt" || fail "installed files differ from the payload: $(diff "$S/want.txt" "$S/got.txt" | head -5)"
[[ -f $Q_UNIX/空文件.dat && ! -s $Q_UNIX/空文件.dat ]] || fail "the empty file is missing or not empty"
# The archive holds the payload's times (not those of an earlier packaging with
# SOURCE_DATE_EPOCH set in the same build folder).
check_eq "$(stat -c %Y "$Q_UNIX/文档/说明.txt")" "$(stat -c %Y "$S/payload/文档/说明.txt")" "time of an installed file"
cmp -s "$Q_UNIX/Uninstall.exe" "$Q_PKG_BUILD/publisher/uninstaller/Uninstall.exe" || fail "Uninstall.exe is not our uninstaller"
has "$Q_UNIX/Uninstall.exe" "$(hex16 '晴天笔记')" || fail "uninstaller's version information lacks the product name"
has "$Q_UNIX/Uninstall.exe" "$(hex16 '3.1.0.7')" || fail "uninstaller's version information lacks the version"
has "$Q_UNIX/Uninstall.exe" "$icon_bytes" || fail "uninstaller lacks the product's icon"
[[ -s $Q_UNIX/Uninst.dar0 && -s $Q_UNIX/Uninst.dar1 ]] || fail "uninstaller data files missing"
check_contains "$Q_UNIX/Uninst.rec" "F n 0 - 空文件.dat" "install record names the empty file"

# Every value under the product's keys.
today="$(date +%Y%m%d)"
est=$(( (need + 512) / 1024 ))
{ echo "[$Q_LM]"; reg_dump "$Q_LM"; echo "[$Q_CU]"; reg_dump "$Q_CU"; echo "[$Q_UKEY]"; reg_dump "$Q_UKEY"; } > "$S/keys.txt"
LC_ALL=C sort > "$S/keys_want_values.txt" <<EOT
AppPath REG_SZ $Q_DIR
OEMUnionId REG_DWORD 0x6591
OemID REG_DWORD 0x1
UnionId REG_DWORD 0x6591
UserID REG_BINARY 00
EOT
{ echo "[$Q_LM]"; cat "$S/keys_want_values.txt"; echo "[$Q_CU]"
  LC_ALL=C sort <<EOT
AppPath REG_SZ $Q_DIR
DisplayVersion REG_SZ 3.1.0.7
OEMUnionId REG_DWORD 0x6591
OemID REG_DWORD 0x1
StartMenuShortcutChk REG_DWORD 0x1
UnionId REG_DWORD 0x6591
UserID REG_BINARY 00
Version REG_DWORD $(printf '0x%x' $(( ((3 * 100 + 1) * 100 + 0) * 10000 + 7 )))
EOT
  echo "[$Q_UKEY]"
  LC_ALL=C sort <<EOT
DisplayIcon REG_SZ $Q_DIR\\Qingtian.exe
DisplayName REG_SZ 晴天笔记
DisplayVersion REG_SZ 3.1.0.7
EstimatedSize REG_DWORD $(printf '0x%x' "$est")
InstallDate REG_SZ $today
InstallLocation REG_SZ $Q_DIR
NoModify REG_DWORD 0x1
NoRepair REG_DWORD 0x1
Publisher REG_SZ 晴天软件
QuietUninstallString REG_SZ "$Q_DIR\\Uninstall.exe" /S
UninstallString REG_SZ "$Q_DIR\\Uninstall.exe"
EOT
} > "$S/keys_want.txt"
cmp -s "$S/keys_want.txt" "$S/keys.txt" || fail "product keys differ: $(diff "$S/keys_want.txt" "$S/keys.txt")"
check_eq "$(reg_value "$RUN_KEY" Qingtian)" "REG_SZ \"$Q_DIR\\Qingtian.exe\" /auto" "autostart value"
[[ -f $Q_PROGRAMS/晴天笔记.lnk && -f $Q_PROGRAMS/卸载晴天笔记.lnk ]] || fail "start-menu shortcuts missing"
# No helper library in this product: the host makes the desktop shortcut.
[[ -f "$DESKTOP_UNIX/晴天笔记.lnk" ]] || fail "desktop shortcut missing"
"${WR[@]}" "$TB/svcstate.exe" QingtianSvc > "$S/svc.txt"
check_contains "$S/svc.txt" "RUNNING" "the product's service runs"
snap_demo > "$S/demo_after.txt"
cmp -s "$S/demo_before.txt" "$S/demo_after.txt" || fail "the demo product's keys changed: $(diff "$S/demo_before.txt" "$S/demo_after.txt" | head)"

# The uninstaller removes everything.
q_uninstall "$S"
[[ ! -e "$DESKTOP_UNIX/晴天笔记.lnk" ]] || fail "desktop shortcut left after the uninstall"
snap_demo > "$S/demo_after2.txt"
cmp -s "$S/demo_before.txt" "$S/demo_after2.txt" || fail "the demo product's keys changed by the uninstall"

# A payload that brings its own Uninstall.exe keeps it.
Q_PREP="cp payload/Qingtian.exe payload/Uninstall.exe" q_package "$S" 3.1.0.7 QingtianSetup.exe || fail "packaging with an own uninstaller failed"
cmp -s "$Q_PKG_BUILD/publisher/payload/Uninstall.exe" "$S/payload/Uninstall.exe" || fail "the payload's own Uninstall.exe was replaced"
check_eq "$(sed -n 's/^global_need_disk_space = //p' "$Q_PKG_BUILD/publisher/global_var.lua")" \
  "$(find "$S/payload" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')" "disk space of a payload with its own uninstaller"
q_clean
finish
