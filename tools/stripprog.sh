#!/usr/bin/env bash
# Strips a linked program; its symbols go to a file of their own:
#   stripprog.sh OBJCOPY STRIP PROGRAM DEBUG-DIR
# The symbol file is DEBUG-DIR/<hash>.debug, named by the first 32 hex digits
# of the unstripped program's SHA-256, and the program's debug link names it:
# the same program linked under another name or folder stays the same bytes.
# For a crash report: copy the .debug file beside the program (or load it with
# gdb's symbol-file). binutils writes no time stamp when SOURCE_DATE_EPOCH=0.
set -euo pipefail
(($# == 4)) || { echo "usage: stripprog.sh OBJCOPY STRIP PROGRAM DEBUG-DIR" >&2; exit 2; }
objcopy="$1" strip="$2" exe="$3" dir="$4"
[[ -f $exe ]] || { echo "stripprog: $exe: no such file" >&2; exit 2; }
export SOURCE_DATE_EPOCH=0
mkdir -p "$dir"
hash="$(sha256sum "$exe" | cut -c1-32)"
dbg="$dir/$hash.debug"
"$objcopy" --only-keep-debug "$exe" "$dbg.part"
mv -f "$dbg.part" "$dbg"
"$strip" --strip-all "$exe" -o "$exe.part"
"$objcopy" "--add-gnu-debuglink=$dbg" "$exe.part"
mv -f "$exe.part" "$exe"
