#!/usr/bin/env bash
# A damaged payload: the unpack failure message, exit code 0, no registry values;
# the same when the uninstaller's data files cannot be written.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch install_damaged)"
zelvo_clean
"${WR[@]}" "$TB/install/fx_damaged.exe" /InstallSlience true &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box 'Zelvo 看图 - 安装' --timeout 60 --press OK --out "$(dos "$S/box")"
check_eq "$?" 0 "unpack failure message shown"
wait "$pid"
check_eq "$?" 0 "exit code"
check_eq "$(cat "$S/box")" "释放文件时出现错误，安装程序将终止！" "message text"
for k in "$RKEY_LM" "$UKEY"; do ! reg_key_exists "$k" || fail "$k written after a failed unpack"; done
check_eq "$(reg_value "$RKEY_CU" AppPath)" "" "no AppPath after a failed unpack"
[[ ! -e $PROGRAM_UNIX/Uninst.dar0 ]] || fail "uninstaller data written after a failed unpack"
zelvo_clean

# On another drive than the temporary folder: no staging folder is left
# beside the install folder (nothing had to be moved aside).
mkdir -p "$S/edrive"
rm -f "$WINEPREFIX/dosdevices/e:"; ln -s "$S/edrive" "$WINEPREFIX/dosdevices/e:"
trap 'rm -f "$WINEPREFIX/dosdevices/e:"' EXIT
"${WR[@]}" "$TB/install/fx_damaged.exe" '/path:E:\Apps\Zelvo' /InstallSlience true &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box 'Zelvo 看图 - 安装' --timeout 60 --press OK --out "$(dos "$S/box2")"
check_eq "$?" 0 "unpack failure message shown (E:)"
wait "$pid"
check_eq "$(cat "$S/box2")" "释放文件时出现错误，安装程序将终止！" "message text (E:)"
[[ ! -e $S/edrive/Apps/del_reboot ]] || fail "E:\Apps\del_reboot left after a failed unpack"
! reg_key_exists "$UKEY" || fail "uninstall entry written after a failed unpack (E:)"
zelvo_clean

# The payload unpacks, but a data file for the uninstaller cannot be written
# (a folder has its name): the same message, and nothing passes as installed.
mkdir -p "$PROGRAM_UNIX/Uninst.dar1"
echo "a file of the user's" > "$PROGRAM_UNIX/Uninst.dar1/keep.txt"
"${WR[@]}" "$SETUP" /InstallSlience true &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box 'Zelvo 看图 - 安装' --timeout 90 --press OK --out "$(dos "$S/box3")"
check_eq "$?" 0 "failure message shown (data file)"
wait "$pid"
check_eq "$?" 0 "exit code (data file)"
check_eq "$(cat "$S/box3")" "释放文件时出现错误，安装程序将终止！" "message text (data file)"
for k in "$RKEY_LM" "$UKEY"; do ! reg_key_exists "$k" || fail "$k written without the uninstaller's data files"; done
[[ ! -e $PROGRAM_UNIX/Uninst.dar0 ]] || fail "Uninst.dar0 left without Uninst.dar1"
[[ -f $PROGRAM_UNIX/Uninst.dar1/keep.txt ]] || fail "the folder in the data file's place was removed"
zelvo_clean
finish
