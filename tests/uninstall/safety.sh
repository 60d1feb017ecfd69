#!/usr/bin/env bash
# An uninstaller whose recorded install path is a drive root (in several
# spellings), a well-known folder, or a folder without "Uninst.dar0" deletes
# none of the files there and schedules none for deletion at reboot; it keeps
# its registry entry and exits with 2. Drive U: is a scratch folder full of canary files.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
S="$(scratch uninstall_safety)"
zelvo_clean
U="$S/udrive"
DOCS_UNIX="$WINEPREFIX/drive_c/users/$(whoami)/Documents"
DOCS='C:\users\'"$(whoami)"'\Documents'
rm -f "$WINEPREFIX/dosdevices/u:"
mkdir -p "$U" && ln -s "$U" "$WINEPREFIX/dosdevices/u:"
cleanup() {
  rm -f "$WINEPREFIX/dosdevices/u:"
  rm -rf "$DOCS_UNIX/zin_canary" "$DOCS_UNIX"/{Uninstall.exe,Uninst.dar0,Uninst.dar1,IShellExtZelvo64.dll}
}
trap cleanup EXIT

# canaries DIR: files of a user, some named like the product's, a del_reboot folder.
canaries() {
  local f
  mkdir -p "$1/docs/deep" "$1/shell" "$1/del_reboot"
  for f in a.txt docs/b.doc docs/deep/c.bin Zelvo.exe IShellExtZelvo.dll IShellExtZelvo64.dll \
           shell/ZelvoShell.dll del_reboot/keep.txt; do
    echo "canary $f" > "$1/$f"
  done
}
# uninstaller DIR: the uninstaller and its data files.
uninstaller() {
  mkdir -p "$1"
  cp "$ZIN_BUILD/product/bin/Uninstall.exe" "$1/Uninstall.exe"
  cp "$ZIN_BUILD/luac/zelvo_setup/GLOBAL_VAR.LUAC" "$1/Uninst.dar0"
  cp "$ZIN_BUILD/luac/zelvo_setup/UNINSTSCRIPT.LUAC" "$1/Uninst.dar1"
}
snapshot() { (cd "$1" && find . -printf '%y %p\n' | sort && find . -type f -exec sha1sum {} + | sort -k2); }

n=0
# case_ NAME RECORDED_PATH UNINSTALLER_WINDOWS_PATH WATCHED_UNIX_DIR WATCHED_WINDOWS_PREFIX
case_() {
  local name="$1" recorded="$2" exe="$3" watched="$4" prefix="$5"
  n=$((n + 1))
  wine reg add "$UKEY" /v InstallLocation /t REG_SZ /d "$recorded" /f /reg:32 >/dev/null 2>&1
  snapshot "$watched" > "$S/before$n"
  pending_clear
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc$n")" "$exe" /S
  check_eq "$(tr -d '\r\n' < "$S/rc$n" 2>/dev/null)" 1603 "$name: exit code"
  snapshot "$watched" > "$S/after$n"
  cmp -s "$S/before$n" "$S/after$n" || fail "$name: files changed: $(diff "$S/before$n" "$S/after$n" | head -5 | tr '\n' ' ')"
  pending_list > "$S/pending$n"
  ! grep -qiF -- "$prefix" "$S/pending$n" || fail "$name: scheduled at reboot: $(grep -iF -- "$prefix" "$S/pending$n" | tr '\n' ' ')"
  # The files stay, so the entry stays too: the uninstall can be run again.
  reg_key_exists "$UKEY" || fail "$name: uninstall entry removed while the folder's files stay"
  local log
  log="$(ls -t "$WINEPREFIX"/drive_c/users/*/Temp/ZinUninst_*/Uninstall*.log 2>/dev/null | head -1)"
  [[ -n $log ]] && grep -q "registry entries kept" "$log" || fail "$name: the uninstall chunk did not run to its end"
}

# The uninstaller and its data files in the root itself.
canaries "$U"; canaries "$U/data"; uninstaller "$U"
case_ "drive root" 'U:\' 'U:\Uninstall.exe' "$U" 'U:'
case_ "drive root without backslash" 'U:' 'U:\Uninstall.exe' "$U" 'U:'
case_ "drive root through .." 'U:\data\..' 'U:\Uninstall.exe' "$U" 'U:'
case_ "drive root with a forward slash" 'U:/' 'U:\Uninstall.exe' "$U" 'U:'
case_ "drive root through ." 'U:\.' 'U:\Uninstall.exe' "$U" 'U:'
# A folder of the user's without the data file; the uninstaller elsewhere.
rm -f "$U"/{Uninstall.exe,Uninst.dar0,Uninst.dar1}; uninstaller "$U/uninst"
case_ "folder without Uninst.dar0" 'U:\data' 'U:\uninst\Uninstall.exe' "$U" 'U:'
# A well-known folder holding the data file.
rm -rf "$U"/*
canaries "$DOCS_UNIX/zin_canary"; uninstaller "$DOCS_UNIX"; echo canary > "$DOCS_UNIX/IShellExtZelvo64.dll"
case_ "well-known folder" "$DOCS" "$DOCS\\Uninstall.exe" "$DOCS_UNIX" "$DOCS"
zelvo_clean
finish
