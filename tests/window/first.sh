#!/usr/bin/env bash
# The first page: title, placeholder, licence box, path checks, the free-space
# stop, the globals written at the install click, Alt+F4 before installing.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
S="$(scratch window_first)"
export ZIN_WX_OUT="$(dos "$S/ev")"
export ZIN_WX_PATH="$(dos "$S/inst")\\Zelvo"

# --- run 1: a need no disk has (2^60 bytes) -------------------------------------
ZIN_WX_NEED=1152921504606846976 start_installer "$S/rc1"
check_eq "$(UI text CDlgInstall | tr -d "\r")" "Zelvo 测试安装" "window title"
check_eq "$(field EditInstallPath 5)" "$ZIN_WX_PATH" "placeholder replaced by global_install_path"
visible HorizCaptionBtn || fail "caption row hidden on the first page"
visible LabelTavrin && fail "LabelTavrin visible"
has_state CheckLicence 0x10 || fail "licence box starts ticked"

click CheckLicence
wait_for 5 has_state BtnInstall 0x1 || fail "unticking the licence box leaves BtnInstall enabled"
has_state CheckLicence 0x10 && fail "licence box still ticked"
click CheckLicence
wait_for 5 eval '! has_state BtnInstall 0x1' || fail "ticking the licence box leaves BtnInstall disabled"

n=0
# Drive roots, drive-relative paths and well-known folders are refused too.
for bad in 'relative\Zelvo' '\\server\share\Zelvo' 'Q:\Zelvo' '' 'D:\' 'D:/' 'D:' 'C:\windows' 'C:\users'; do
  n=$((n + 1))
  WT settext CDlgInstall EditInstallPath "$bad" || fail "settext $bad"
  click BtnInstall
  box "错误" "$S/box$n" OK
  check_eq "$(cat "$S/box$n" 2>/dev/null)" "安装路径非法，请重新修改！" "path '$bad'"
done

# A missing folder is created even though the free-space check then stops.
new="$(dos "$S/new")\\deep\\Zelvo"
WT settext CDlgInstall EditInstallPath "$new"
click BtnInstall
box "提示" "$S/space" OK
check_eq "$(cat "$S/space" 2>/dev/null)" "磁盘剩余可用空间不足,安装程序需要1099511627776.00MB的空间来完成安装！" "free-space message"
[[ -d $S/new/deep/Zelvo ]] || fail "missing folder not created by the install click"
visible VertInitView || fail "a stopped click left the first page"
grep -q BeforeInstall "$S/ev" && fail "BeforeInstall fired after a stopped click"

# Escape does not close; Alt+F4 does (nothing is installing).
WT key CDlgInstall 27
sleep 0.5
UI wait CDlgInstall --timeout 1 || fail "Escape closed the window"
WT key CDlgInstall 115 --sys
wait_gone 20
check_eq "$(tr -d '\r\n' < "$S/rc1" 2>/dev/null)" "0" "exit code after closing"

# --- run 2: the globals at the install click, with a folder in another spelling --
rm -f "$S/ev"
export ZIN_WX_STOP=BeforeInstall
start_installer "$S/rc2"
spelt="$(dos "$S/inst2")"
WT settext CDlgInstall EditInstallPath "${spelt//\\//}/./Zelvo//"
click StartMenuShortcutChk
wait_for 5 eval '! has_state StartMenuShortcutChk 0x10' || fail "StartMenuShortcutChk not unticked"
click BtnInstall
wait_gone 30
check_contains "$S/ev" "InstallPath=$(dos "$S/inst2")\\Zelvo" "the folder in its normal form"
[[ -d $S/inst2/Zelvo ]] || fail "the normal form created"
check_contains "$S/ev" "LicenceChk=true" "LicenceChk"
check_contains "$S/ev" "ShouldStartWithWindowsChk=true" "ShouldStartWithWindowsChk"
check_contains "$S/ev" "StartMenuShortcutChk=false" "StartMenuShortcutChk"

# --- run 3: a trailing backslash is removed ----------------------------------------
rm -f "$S/ev"
start_installer "$S/rc3"
WT settext CDlgInstall EditInstallPath "$(dos "$S/inst3")\\Zelvo\\"
click BtnInstall
wait_gone 30
check_contains "$S/ev" "InstallPath=$(dos "$S/inst3")\\Zelvo" "path"
check_not_contains "$S/ev" "InstallPath=$(dos "$S/inst3")\\Zelvo\\" "trailing backslash removed"

# --- run 4: a BackUpPath that cannot be created --------------------------------------
rm -f "$S/ev"
ZIN_WX_BACKUP='Q:\bak' start_installer "$S/rc4"
click BtnInstall
box "错误" "$S/backup" OK
check_eq "$(cat "$S/backup" 2>/dev/null)" "备份路径非法，请重新修改！" "backup path message"
WT syscmd CDlgInstall 61536
wait_gone 20
check_not_contains "$S/ev" "BeforeInstall" "no BeforeInstall after a bad backup path"

# --- run 5: BackUpPath in the install folder's normal form; a drive root is refused ---
rm -f "$S/ev"
bak="$(dos "$S/bak")"
ZIN_WX_STOP=BeforeInstall ZIN_WX_BACKUP="${bak//\\//}/./b/../c/" start_installer "$S/rc5"
click BtnInstall
wait_gone 30
check_contains "$S/ev" "BackUpPath=$bak\\c" "backup path in its normal form"
check_not_contains "$S/ev" "BackUpPath=${bak//\\//}" "no forward slashes left"
[[ -d $S/bak/c ]] || fail "the backup folder's normal form created"
rm -f "$S/ev"
ZIN_WX_BACKUP='C:\' start_installer "$S/rc6"
click BtnInstall
box "错误" "$S/backup6" OK
check_eq "$(cat "$S/backup6" 2>/dev/null)" "备份路径非法，请重新修改！" "drive root as backup path"
WT syscmd CDlgInstall 61536
wait_gone 20
check_not_contains "$S/ev" "BeforeInstall" "no BeforeInstall with a drive root as backup path"
finish
