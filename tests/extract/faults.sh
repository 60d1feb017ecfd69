#!/usr/bin/env bash
# Extraction faults against the real file system: folders below the
# destination that are links (Unix folder links, which Wine shows as reparse
# points), a full drive (a 5 MB tmpfs mapped as a drive letter), a file held
# by another program and a folder where a file goes. Each fails with a record
# that names the file and the reason, and leaves no partial file.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
d="$(scratch extract_faults)"
LUA='D:\tests\lua\extract_child.lua'
FX='D:\tests\extract'
F=Lua_UnCompress7z
# extract ARCHIVE DEST [skip]: runs the child under the debug capture; prints its exit code.
extract() {
  "${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$d/rec.txt")" "$TB/luahost.exe" "$LUA" "$@" >/dev/null 2>&1
  echo $?
}

# 1. Links below the destination: false (code 11), the link named, nothing
#    behind it touched, onCreateError not asked.
while read -r link; do
  dest="$d/link_${link//\//_}"; out="$d/outside_${link//\//_}"
  mkdir -p "$dest" "$out"
  echo keep > "$out/keep.txt"
  mkdir -p "$dest/$(dirname "$link")"
  ln -s "$out" "$dest/$link"
  check_eq "$(extract "$FX\\basic.7z" "$(dos "$dest")" skip)" 10 "link $link: false, no question"
  win="$(dos "$dest/$link")"
  check_contains "$d/rec.txt" "xm Fun:$F, Description: $win is a reparse point below the destination, refused!\\r\\n" \
    "link $link: record"
  check_eq "$(cd "$out" && find . -mindepth 1 | sort | tr '\n' ' ')" "./keep.txt " "link $link: outside untouched"
done <<'CASES'
a
a/b
a/d
CASES

# 2. A full drive: the file being written is removed, the one before stays.
small="$d/small"
trap unmap_drive EXIT
if map_drive "$small" 5m; then
  L="$DRIVE"
  mkdir "$small/dest"
  check_eq "$(extract "$FX\\full.7z" "$L:\\dest")" 10 "full drive: false"
  check_eq "$(cat "$small/dest/a_first.txt" 2>/dev/null)" $'first\r' "full drive: earlier file stays"
  [[ ! -e $small/dest/b_big.bin ]] || fail "full drive: partial b_big.bin left"
  [[ ! -e $small/dest/c_after.txt ]] || fail "full drive: loop went on"
  check_contains "$d/rec.txt" \
    "xm Fun:$F, Description: writing $L:\\dest\\b_big.bin failed: disk full (error 112)!\\r\\n" \
    "full drive: record"
  check_contains "$d/rec.txt" "xm Fun:$F, Description: UnCompress failed.!\\r\\n" "full drive: failure record"
  # The file being written replaces one that is there: the old one is back.
  mkdir "$small/over"
  echo old > "$small/over/b_big.bin"
  check_eq "$(extract "$FX\\full.7z" "$L:\\over")" 10 "full drive over a file: false"
  check_eq "$(cat "$small/over/b_big.bin" 2>/dev/null)" old "full drive over a file: the old file is back"
  [[ -z $(find "$small/over" -name '~zin*') ]] || fail "full drive over a file: the moved old file stays"
fi
unmap_drive
trap - EXIT

# 3. A file held open by another program, no onCreateError: in use, named.
dest="$d/held"; mkdir -p "$dest"; echo old > "$dest/locked.txt"
"${WR[@]}" "$TB/dummy.exe" --hold "$(dos "$dest/locked.txt")" --share r --window ZinHoldX7 >/dev/null 2>&1 &
hold_pid=$!
"${WR[@]}" "$TB/uidriver.exe" wait ZinHoldX7 --timeout 30 >/dev/null 2>&1 || fail "holder did not start"
check_eq "$(extract "$FX\\lock.7z" "$(dos "$dest")")" 10 "held file: false"
check_contains "$d/rec.txt" \
  "xm Fun:$F, Description: creating $(dos "$dest")\\locked.txt failed: in use by another program (error 32)!\\r\\n" \
  "held file: record"
check_eq "$(cat "$dest/locked.txt")" old "held file: old content"
"${WR[@]}" "$TB/uidriver.exe" close ZinHoldX7 >/dev/null 2>&1
wait "$hold_pid" 2>/dev/null

# 4. A folder where a file goes: access denied, the folder stays.
dest="$d/denied"; mkdir -p "$dest/plain.txt/inner"
check_eq "$(extract "$FX\\basic.7z" "$(dos "$dest")")" 10 "folder in the way: false"
check_contains "$d/rec.txt" \
  "xm Fun:$F, Description: creating $(dos "$dest")\\plain.txt failed: access denied (error 5)!\\r\\n" \
  "folder in the way: record"
[[ -d $dest/plain.txt/inner ]] || fail "folder in the way: removed"

# 5. A file of the archive that is there as a file symbolic link or as a
#    second name (hard link) of a file elsewhere: refused before anything is
#    written through it, the other file untouched. A plain file that is there
#    is replaced, and the moved old one does not stay beside it.
while read -r kind; do
  dest="$d/linked_$kind"; out="$d/victim_$kind"
  mkdir -p "$dest" "$out"
  echo victim > "$out/target.exe"
  if [[ $kind == symbolic ]]; then ln -s "$out/target.exe" "$dest/plain.txt"; else ln "$out/target.exe" "$dest/plain.txt"; fi
  check_eq "$(extract "$FX\\basic.7z" "$(dos "$dest")" skip)" 10 "$kind link: false, no question"
  check_contains "$d/rec.txt" \
    "xm Fun:$F, Description: $(dos "$dest")\\plain.txt is a reparse point below the destination, refused!\\r\\n" \
    "$kind link: record"
  check_eq "$(cat "$out/target.exe")" victim "$kind link: the other file untouched"
done <<'CASES'
symbolic
hard
CASES
dest="$d/replaced"; mkdir -p "$dest"; echo old > "$dest/plain.txt"
check_eq "$(extract "$FX\\basic.7z" "$(dos "$dest")")" 11 "plain file there: replaced"
check_eq "$(cat "$dest/plain.txt")" $'plain\r' "plain file there: the archive's content"
[[ -z $(find "$dest" -name '~zin*') ]] || fail "plain file there: the moved old file stays"
finish
