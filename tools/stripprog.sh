#!/usr/bin/env bash
# Strips a linked program; its symbols go to a file of their own:
#   stripprog.sh OBJCOPY STRIP PROGRAM OUT DEBUG-DIR
# OUT (which may be PROGRAM itself) is PROGRAM without symbols. The symbols go
# to DEBUG-DIR/<hash>.debug, named by the first 32 hex digits of the unstripped
# program's SHA-256, and OUT's debug link names that file: the same program
# linked under another name or folder stays the same bytes. For a crash report,
# copy the .debug file beside the program (or give it to gdb's symbol-file).
# binutils writes SOURCE_DATE_EPOCH as the header time stamp instead of the clock.
set -euo pipefail
(($# == 5)) || { echo "usage: stripprog.sh OBJCOPY STRIP PROGRAM OUT DEBUG-DIR" >&2; exit 2; }
objcopy="$1" strip="$2" exe="$3" out="$4" dir="$5"
[[ -f $exe ]] || { echo "stripprog: $exe: no such file" >&2; exit 2; }
export SOURCE_DATE_EPOCH=0
mkdir -p "$dir" "$(dirname "$out")"
hash="$(sha256sum "$exe" | cut -c1-32)"
dbg="$dir/$hash.debug"
"$objcopy" --only-keep-debug "$exe" "$dbg.part"
mv -f "$dbg.part" "$dbg"
"$strip" --strip-all "$exe" -o "$out.part"
"$objcopy" "--add-gnu-debuglink=$dbg" "$out.part"
mv -f "$out.part" "$out"
