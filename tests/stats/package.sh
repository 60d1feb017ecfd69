#!/usr/bin/env bash
# zin_add_installer's STAT_LIB_SHA256: the installer carries the recorded hash
# as its STATLIBSHA256 resource, from a file hashed at build time or as text.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
# Every file this test reads must be there: a missing one is a failure.
missing=0
for f in "$TB/statdouble.dll" "$TB/stats/fx_stathash_file.exe" "$TB/stats/fx_stathash_text.exe" \
         "$ZIN_BUILD/ZelvoSetup.exe" "$ZIN_BUILD/product/bin/qmstat.dll"; do
  [[ -f $f ]] || { fail "$f not built"; missing=1; }
done
(( missing )) && finish
want="$(sha256sum "$TB/statdouble.dll" | cut -d' ' -f1)"
check_eq "$(grep -c -a -- "$want" "$TB/stats/fx_stathash_file.exe")" 1 "hash of the built library"
check_eq "$(grep -c -a -- ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad \
           "$TB/stats/fx_stathash_text.exe")" 1 "hash given as text (lower case)"
# The resource is named STATLIBSHA256: a counted UTF-16 name in the resource
# directory (the module's own text of the name has no count before it).
grep -q -a -P '\x0d\x00S\x00T\x00A\x00T\x00L\x00I\x00B\x00S\x00H\x00A\x002\x005\x006' \
  "$TB/stats/fx_stathash_file.exe" || fail "no STATLIBSHA256 resource"
# The product's installer records the product's own library.
q="$(sha256sum "$ZIN_BUILD/product/bin/qmstat.dll" | cut -d' ' -f1)"
check_eq "$(grep -c -a -- "$q" "$ZIN_BUILD/ZelvoSetup.exe")" 1 "ZelvoSetup.exe records qmstat.dll"
finish
