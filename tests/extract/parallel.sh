#!/usr/bin/env bash
# Blocks decoded on worker threads against everything on the calling thread
# (ZIN_EXTRACT_THREADS=1): for each archive both runs give the same result,
# the same callbacks in the same order on the calling thread, the same debug
# records and the same files with the same bytes, times and attributes.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
d="$(scratch extract_parallel)"
PROBE='D:\tests\lua\extract_probe.lua'
FX='D:\tests\extract'
dest="$d/dest"

# run THREADS TAG ARCHIVE [skip|retry ENTRY]: one extraction into $dest; its
# listing, records and a listing of the files' bytes and times in $d/TAG.*
run() {
  local threads="$1" tag="$2"; shift 2
  rm -rf "$dest"; mkdir -p "$dest"
  ZIN_EXTRACT_THREADS="$threads" "${WR[@]}" "$TB/dbgcapture.exe" "$(dos "$d/$tag.rec")" \
    "$TB/luahost.exe" "$PROBE" "$1" "$(dos "$dest")" "$(dos "$d/$tag.txt")" "${@:2}" >/dev/null 2>&1
  check_eq "$?" 0 "$tag: probe ran"
  # Folders get no stored time: only their names count.
  (cd "$dest" && { find . -mindepth 1 -type d -printf 'd %P\n'; find . -type f -printf 'f %P %s %T@\n'; } |
     sort) > "$d/$tag.tree"
  (cd "$dest" && find . -type f -print0 | sort -z | xargs -0r sha256sum) > "$d/$tag.sum"
}

# same CASE: the two runs agree in every listing
same() {
  local k
  for k in txt rec tree sum; do
    cmp -s "$d/$1-1.$k" "$d/$1-4.$k" ||
      fail "$1: the $k listings differ: $(diff "$d/$1-1.$k" "$d/$1-4.$k" | head -5 | tr '\n' ' ')"
  done
  ! grep -q "ON ANOTHER THREAD" "$d/$1-4.txt" || fail "$1: a callback on another thread"
}

# case NAME WANT ARCHIVE [skip|retry ENTRY]: both runs, the result WANT
case_() {
  local name="$1" want="$2"; shift 2
  run 1 "$name-1" "$@"
  run 4 "$name-4" "$@"
  same "$name"
  check_contains "$d/$name-4.txt" "result $want" "$name: result"
}

case_ many_blocks true "$FX\\multi.7z"
check_eq "$(grep -c '^done ' "$d/many_blocks-4.txt")" 12 "many blocks: every file done"
diff -r "$TB/extract/stage/multi" "$dest" >/dev/null || fail "many blocks: files differ from their sources"
grep -q '^attrib A  *R .*f07.bin' "$d/many_blocks-4.txt" || fail "many blocks: f07.bin not read-only"
case_ one_block true "$FX\\one.7z"
cmp -s "$d/one_block-4.sum" "$d/many_blocks-4.sum" || fail "one block: other bytes than many blocks"
case_ empty_only true "$FX\\empty.7z"
[[ -d $dest/x/y && -d $dest/z && -f $dest/d/e2.txt && ! -s $dest/e1.txt ]] || fail "empty only: entries"
case_ damaged_block false "$FX\\dmgblock.7z"
# The third block's files (top/f03.bin on) get no onFileDone, nor any after them.
check_eq "$(grep -c '^done ' "$d/damaged_block-4.txt")" 4 "damaged block: only the first two blocks done"
check_contains "$d/damaged_block-4.rec" "xm Fun:Lua_UnCompress7z, Description: UnCompress failed.!\\r\\n" \
  "damaged block: failure record"
case_ skip_second_block true "$FX\\multi.7z" skip 'deep\er\f07.bin'
check_eq "$(grep -c '^error .*f07.bin 5$' "$d/skip_second_block-4.txt")" 1 "skip: one create error"
! grep -q '^done .*f07.bin' "$d/skip_second_block-4.txt" || fail "skip: onFileDone of the skipped file"
case_ retry_second_block true "$FX\\multi.7z" retry 'deep\er\f07.bin'
grep -q '^done .*f07.bin' "$d/retry_second_block-4.txt" || fail "retry: file written on the second try"
cmp -s "$dest/deep/er/f07.bin" "$TB/extract/stage/multi/deep/er/f07.bin" || fail "retry: bytes"
case_ other_method true "$FX\\m_bcj2.7z"
case_ one_file_per_block true "$FX\\m_nonsolid.7z"
case_ unsupported_method false "$FX\\m_ppmd.7z"
case_ resource true "res:APP.7Z"
finish
