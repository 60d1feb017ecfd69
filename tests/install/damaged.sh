#!/usr/bin/env bash
# A damaged payload: the unpack failure message, exit code 0, no registry values;
# the same when the uninstaller's data files cannot be written.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch install_damaged)"
zelvo_clean
zelvo_unpack_failure "damaged payload" "$TB/install/fx_damaged.exe" /InstallSlience true
check_eq "$(reg_value "$RKEY_CU" AppPath)" "" "no AppPath after a failed unpack"
[[ ! -e $PROGRAM_UNIX/Uninst.dar0 ]] || fail "uninstaller data written after a failed unpack"
zelvo_clean

# On another drive than the temporary folder: no staging folder is left
# beside the install folder (nothing had to be moved aside).
mkdir -p "$S/edrive"
rm -f "$WINEPREFIX/dosdevices/e:"; ln -s "$S/edrive" "$WINEPREFIX/dosdevices/e:"
trap 'rm -f "$WINEPREFIX/dosdevices/e:"' EXIT
zelvo_unpack_failure "damaged payload on E:" "$TB/install/fx_damaged.exe" '/path:E:\Apps\Zelvo' /InstallSlience true
[[ ! -e $S/edrive/Apps/del_reboot ]] || fail "E:\Apps\del_reboot left after a failed unpack"
zelvo_clean

# The payload unpacks, but a data file for the uninstaller cannot be written
# (a folder has its name): the same message, and nothing passes as installed.
mkdir -p "$PROGRAM_UNIX/Uninst.dar1"
echo "a file of the user's" > "$PROGRAM_UNIX/Uninst.dar1/keep.txt"
zelvo_unpack_failure "data file not writable" "$SETUP" /InstallSlience true
[[ ! -e $PROGRAM_UNIX/Uninst.dar0 ]] || fail "Uninst.dar0 left without Uninst.dar1"
[[ -f $PROGRAM_UNIX/Uninst.dar1/keep.txt ]] || fail "the folder in the data file's place was removed"
zelvo_clean
finish
