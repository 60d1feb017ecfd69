#!/usr/bin/env bash
# Links inside a deleted tree are removed, never followed; a drive root is
# never deleted. The links are Unix symbolic links, which Wine shows as
# reparse points (Wine 8 can create neither junctions nor Windows symbolic
# links); the drive is a letter mapped to a scratch folder.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
d="$(scratch files_links)"
LUA='D:\tests\lua\files_del.lua'
run() { "${WR[@]}" "$TB/luahost.exe" "$LUA" "$@" >/dev/null 2>&1; echo $?; }

# Wine shows a Unix link to a folder as a reparse point (a link to a file it
# shows as a plain file, so file links are left to the unit tests), and cannot
# remove such a link through the Win32 calls: the link may stay, but nothing
# behind it may be touched.
for mode in plain ex; do
  out="$d/outside_$mode"; t="$d/tree_$mode"
  mkdir -p "$out/inner" "$t/sub"
  echo keep > "$out/keep.txt"; echo keep > "$out/inner/keep2.txt"
  echo x > "$t/sub/f.txt"; echo x > "$t/top.txt"
  ln -s "$out" "$t/sub/dirlink"
  check_eq "$(run "$mode" "$(dos "$t")")" 10 "$mode: no value for an existing tree"
  [[ ! -e $t/sub/f.txt && ! -e $t/top.txt ]] || fail "$mode: files of the tree left"
  [[ -f $out/keep.txt && -f $out/inner/keep2.txt ]] || fail "$mode: folder behind the link lost its files"

  # The tree given is itself a link: its target stays.
  ln -s "$out" "$d/toplink_$mode"
  check_eq "$(run "$mode" "$(dos "$d/toplink_$mode")")" 10 "$mode: no value for a link"
  [[ -f $out/keep.txt && -f $out/inner/keep2.txt ]] || fail "$mode: target of the top link emptied"
done

# A drive root is refused, in every spelling.
root="$d/driveroot"; mkdir -p "$root/sub"; echo keep > "$root/keep.txt"; echo keep > "$root/sub/k.txt"
if map_drive "$root"; then
  L="$DRIVE"
  for p in "$L:\\" "$L:" "$L:/" "\\\\?\\$L:\\" "$L:\\sub\\.."; do
    for mode in plain ex; do
      rc="$(run "$mode" "$p")"
      check_eq "$rc" 10 "$mode '$p': no value, no callback"
    done
  done
  [[ -f $root/keep.txt && -f $root/sub/k.txt ]] || fail "drive root content deleted"
  # A folder below the root is deleted as usual (the drive is really seen).
  check_eq "$(run plain "$L:\\sub")" 10 "folder below the root: no value"
  [[ ! -e $root/sub && -f $root/keep.txt ]] || fail "folder below the root not deleted alone"
  unmap_drive
fi
finish
