#!/usr/bin/env bash
# The uninstall of a recorded install removes what the record names, the
# publisher's run-time files and the folders the install made, and nothing
# else: a user's folder the product went into keeps every file of the user's
# (there before, or put into it later) and the folder; the deep chain of new
# folders an install made is scheduled for removal, deepest first. A record
# that cannot be read removes nothing and keeps the entry.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
S="$(scratch uninstall_byrecord)"
trap zelvo_clean EXIT
zelvo_netsh_standin
PAYLOAD="$ZIN_BUILD/product/payload"

# record UNIX_DIR [HEADER_LINE...]: the install's record when the installer
# wrote none (the payload's folders and files, the data files), all made by
# the install.
record() {
  local dir="$1" h
  shift
  [[ -f $dir/Uninst.rec ]] && return 0
  set -- "$dir" "$@"
  {
    printf 'ZINSTALL-RECORD 1\r\n'
    for h in "${@:2}"; do printf '%s\r\n' "$h"; done
    (cd "$PAYLOAD" && find . -mindepth 1 -type d | sed 's|^\./||' | sort) | while IFS= read -r d; do
      [[ -d $1/$d ]] && printf 'D n %s\r\n' "${d//\//\\}"
    done
    (cd "$PAYLOAD" && find . -type f | sed 's|^\./||' | sort; printf 'Uninst.dar0\nUninst.dar1\n') | while IFS= read -r f; do
      printf 'F n %s - %s\r\n' "$(stat -c %s "$1/$f" 2>/dev/null || echo 0)" "${f//\//\\}"
    done
  } > "$1/Uninst.rec"
}
uninstall() {  # WINDOWS_DIR RC_FILE
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$2")" "$1\\Uninstall.exe" /S
  tr -d '\r\n' < "$2"
}
sums() { (cd "$1" && find . -type f -exec sha1sum {} + | sort -k2); }

# --- a user's folder -------------------------------------------------------
zelvo_clean; pending_clear
T="$S/c/Tools"
mkdir -p "$T/photos/2024"
for f in notes.txt other-tool.exe photos/a.jpg photos/2024/b.jpg; do echo "user's $f" > "$T/$f"; done
sums "$T" > "$S/user-before.txt"
TW="$(dos "$T")"
timeout -k 5 180 "${WR[@]}" "$SETUP" "/path:$TW" /InstallSlience true
check_eq "$?" 0 "install into a user's folder"
[[ -f $T/Zelvo.exe ]] || fail "not installed into $TW"
record "$T"
# Put there after the install: the user's own files, and the product's run-time files.
mkdir -p "$T/data/mine" "$T/log"
echo mine > "$T/mynotes.txt"; echo mine > "$T/data/mine/x.txt"
echo run > "$T/log/today.log"; echo run > "$T/cache.tmp"
check_eq "$(uninstall "$TW" "$S/rc1")" 0 "uninstall exit code"
for f in notes.txt other-tool.exe photos/a.jpg photos/2024/b.jpg mynotes.txt data/mine/x.txt; do
  [[ -f $T/$f ]] || fail "the user's $f was removed"
done
sums "$T" | grep -v -e ' ./mynotes.txt$' -e ' ./data/mine/x.txt$' -e ' ./Uninstall.exe$' > "$S/user-after.txt"
check_eq "$(diff "$S/user-before.txt" "$S/user-after.txt")" "" "the user's files as they were"
(cd "$PAYLOAD" && find . -type f | sed 's|^\./||') | while IFS= read -r f; do
  [[ $f == Uninstall.exe || ! -e $T/$f ]] || fail "installed file left: $f"
done
for f in log cache.tmp Uninst.dar0 Uninst.dar1 Uninst.rec shell; do [[ ! -e $T/$f ]] || fail "left: $f"; done
for k in "$RKEY_LM" "$UKEY"; do ! reg_key_exists "$k" || fail "$k kept after the uninstall"; done
pending_list > "$S/pending1.txt"
# The waiting uninstaller is scheduled where it is, or moved into the staging
# folder beside the install folder and scheduled there.
STAGE1="$(dos "$(dirname "$T")")\\del_reboot"
grep -qiF "$TW\\Uninstall.exe" "$S/pending1.txt" || grep -qiF "$STAGE1\\" "$S/pending1.txt" ||
  fail "the waiting uninstaller is not scheduled"
grep -iF "$TW" "$S/pending1.txt" | grep -viF "$TW\\Uninstall.exe" > "$S/pending1-other.txt"
check_eq "$(cat "$S/pending1-other.txt")" "" "nothing of the user's folder scheduled for deletion"
rm -rf "$S/c"

# --- windowed: the done page says the folder was kept and why -----------------
zelvo_clean; pending_clear
W="$S/w/Tools"; mkdir -p "$W"; echo mine > "$W/keep.txt"
WW="$(dos "$W")"
timeout -k 5 180 "${WR[@]}" "$SETUP" "/path:$WW" /InstallSlience true
check_eq "$?" 0 "install (windowed uninstall)"
record "$W"
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc-w")" "$WW\\Uninstall.exe" &
run=$!
upage VertConfirmView || fail "no confirmation page"
uclick BtnUninstall
upage VertFeedbackView 90 || fail "no feedback page"
uclick BtnSkip
upage VertDoneView || fail "no done page"
{ ufield LabelDone 2; uvisible LabelDoneKept && ufield LabelDoneKept 2; } > "$S/done-w.txt"
uclick BtnDone
ugone || fail "window stayed after Done"
wait "$run"
check_eq "$(tr -d '\r\n' < "$S/rc-w" 2>/dev/null)" 0 "windowed uninstall exit code"
check_contains "$S/done-w.txt" "已成功从您的电脑中卸载" "windowed: removed"
check_contains "$S/done-w.txt" "文件夹 $WW 中有不是本产品安装的文件，已保留该文件夹及这些文件。" "windowed: kept and why"
[[ -f $W/keep.txt && ! -e $W/Zelvo.exe ]] || fail "windowed: the user's file or the product's"
rm -rf "$S/w"

# --- a deep chain of new folders ---------------------------------------------
zelvo_clean; pending_clear
D="$S/d/Apps/Deep/Zelvo"; mkdir -p "$S/d"
DW="$(dos "$D")"
timeout -k 5 180 "${WR[@]}" "$SETUP" "/path:$DW" /InstallSlience true
check_eq "$?" 0 "install into new folders"
record "$D" "I n" "P 2"
check_eq "$(uninstall "$DW" "$S/rc2")" 0 "uninstall exit code (new folders)"
left="$(cd "$D" && find . -mindepth 1 | sort | tr '\n' ' ')"
[[ $left == "" || $left == "./Uninstall.exe " ]] || fail "only the waiting uninstaller left (or none): got '$left'"
pending_list > "$S/pending2.txt"
got="$(grep -iF "$(dos "$S/d")\\" "$S/pending2.txt" | tr '\n' '|')"
if [[ $left == "" ]]; then
  # moved into the staging folder in Deep (made by the install): that goes first
  STAGE2="$(dos "$S/d/Apps/Deep")\\del_reboot"; STAGE2="${STAGE2,,}"; got="${got,,}"
  [[ $got == "$STAGE2"\\*.tmp\|"$STAGE2"\|* ]] || fail "the moved uninstaller and its staging folder not scheduled first: $got"
  got="${got#"$STAGE2"\\*.tmp|"$STAGE2"|}"
  want="$DW|$(dos "$S/d/Apps/Deep")|$(dos "$S/d/Apps")|"
else
  want="$DW\\Uninstall.exe|$DW|$(dos "$S/d/Apps/Deep")|$(dos "$S/d/Apps")|"
fi
check_eq "${got,,}" "${want,,}" "the folders the install made, scheduled deepest first"
[[ -d $S/d ]] || fail "the folder that was there is gone"
pending_clear

# --- a record that cannot be read ------------------------------------------
zelvo_clean
E="$S/e/Zelvo"; mkdir -p "$S/e"
EW="$(dos "$E")"
timeout -k 5 180 "${WR[@]}" "$SETUP" "/path:$EW" /InstallSlience true
check_eq "$?" 0 "install (unreadable record)"
printf 'ZINSTALL-RECORD 1\r\nF n 12 - ..\\..\\outside.txt\r\n' > "$E/Uninst.rec"
check_eq "$(uninstall "$EW" "$S/rc3")" 1603 "uninstall exit code (unreadable record)"
[[ -f $E/Zelvo.exe && -f $E/Uninst.dar0 ]] || fail "files removed without a readable record"
reg_key_exists "$UKEY" || fail "the uninstall entry went without a readable record"
pending_clear
finish
