#!/usr/bin/env bash
# Two builds of the installer from the same inputs are byte-identical: no time
# stamps in the PE files, a payload archive that depends only on names,
# contents and the fixed file times, a skin ZIP with fixed times, and the whole
# installer, built under two names and once more from scratch.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
B="$ZIN_BUILD"
out="$(scratch product-repro)"
setup="$B/ZelvoSetup.exe"
repro="$TB/product/repro_setup.exe"
[[ -f $setup && -f $repro ]] || { fail "installers not built"; finish; }

# PE time stamps (file header, export, resource and debug directories) are all 0.
mapfile -t pes < <(find "$B/product/payload" -type f \( -name '*.exe' -o -name '*.dll' \) | sort)
python3 "$ZIN_SOURCE/tests/product/pecheck.py" "$setup" "${pes[@]}" > "$out/pe.txt" \
  || fail "PE time stamps: $(grep -v '=0x0\( \|$\)' "$out/pe.txt" | head -3)"
for f in Zelvo.exe ZelvoSync.exe ZelvoService.exe Uninstall.exe IShellExtZelvo.dll IShellExtZelvo64.dll \
         shell/ZelvoShell.dll func_helper.dll qmstat.dll; do
  check_contains "$out/pe.txt" "/product/payload/$f:" "PE stamps of $f checked"
done

# The prebuilt cores that every installer is made of carry no time stamp either.
python3 "$ZIN_SOURCE/tests/product/pecheck.py" "$B/kit/core/Setup.exe" "$B/kit/core/Uninstall.exe" > "$out/core.txt" \
  || fail "PE time stamps of the cores: $(cat "$out/core.txt")"

# Payload archive: a copy of the payload folder made in the opposite order, with
# other modes and new change times, archives to the same bytes as the build's.
mkdir -p "$out/copy"
(cd "$B/product/payload" && find . -type f | sort -r) | while read -r f; do
  mkdir -p "$out/copy/$(dirname "$f")"
  cp -p "$B/product/payload/$f" "$out/copy/$f"
  chmod 600 "$out/copy/$f"
done
touch -d "2026-01-01 00:00:00 UTC" "$out/copy/shell" "$out/copy"
python3 "$ZIN_SOURCE/tools/mkpayload.py" "$out/copy" "$out/copy.7z" || fail "mkpayload of the copy"
cmp -s "$out/copy.7z" "$B/payload/zelvo_setup.7z" || fail "payload archive depends on folder order or modes"
7zz l -slt "$B/payload/zelvo_setup.7z" > "$out/list.txt"
check_eq "$(grep '^Modified = ' "$out/list.txt" | sort -u)" "Modified = 2026-01-01 00:00:00.0000000" \
  "archive entries carry the fixed time"
check_eq "$(grep -c '^\(Created\|Accessed\) = .' "$out/list.txt")" 0 "no creation or access times"
# SOURCE_DATE_EPOCH replaces every time.
SOURCE_DATE_EPOCH=1700000000 python3 "$ZIN_SOURCE/tools/mkpayload.py" "$out/copy" "$out/epoch.7z"
check_eq "$(7zz l -slt "$out/epoch.7z" | grep '^Modified = ' | sort -u)" "Modified = 2023-11-14 22:13:20.0000000" \
  "SOURCE_DATE_EPOCH"

# Skin package: fixed entry times, files sorted.
python3 - "$B/skin/skin.zip" > "$out/zip.txt" <<'PY' || fail "skin ZIP: $(cat "$out/zip.txt")"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
infos = z.infolist()
times = {i.date_time for i in infos}
files = [i.filename for i in infos if not i.filename.endswith("/")]
if len(times) != 1 or files != sorted(files) or any(i.extra for i in infos):
    print("times %s, sorted %s" % (times, files == sorted(files)))
    sys.exit(1)
PY

# The installer under two names and output folders: the same bytes.
cmp -s "$setup" "$repro" || fail "ZelvoSetup.exe and repro_setup.exe differ"
# A DLL does not depend on the folder it is linked into (no image base from
# the output path): the 64-bit shell extension linked elsewhere, same name.
dll="$B/product/bin/IShellExtZelvo64.dll"
# The build's own commands come from Ninja; without them nothing below is
# compared, which is a failure, not a pass.
[[ -f $B/build.ninja ]] || { fail "not a Ninja build folder: no rebuild to compare"; finish; }
cmd="$(ninja -C "$B" -t commands -s product/bin/IShellExtZelvo64.dll 2>/dev/null)"
if [[ -n $cmd ]]; then
  mkdir -p "$out/elsewhere"
  (cd "$B" && bash -c "${cmd//"$dll"/"$out/elsewhere/IShellExtZelvo64.dll"}") > "$out/dll.txt" 2>&1 \
    || fail "64-bit DLL link: $(tail -3 "$out/dll.txt")"
  cmp -s "$dll" "$out/elsewhere/IShellExtZelvo64.dll" || fail "64-bit DLL depends on its output folder"
else
  fail "no build command for the 64-bit DLL"
fi

# And from scratch twice, a second apart: archive, library hash, chunks,
# resources and link, by the build's own commands for these outputs only (so
# nothing else of the build tree is touched).
edges=(gen/sha256/repro_setup_statlib.sha256 luac/repro_setup/GLOBAL_VAR.LUAC luac/repro_setup/INSTSCRIPT.LUAC
       luac/repro_setup/UNINSTSCRIPT.LUAC payload/repro_setup.7z.swapped tests/product/repro_setup.exe)
rebuild() {  # rebuild COPY
  local e cmd
  rm -rf "$repro" "$B/payload/repro_setup.7z" "$B/payload/repro_setup.7z.swapped" "$B/luac/repro_setup" \
         "$B/gen/sha256/repro_setup_statlib.sha256"
  for e in "${edges[@]}"; do
    cmd="$(ninja -C "$B" -t commands -s "$e" 2>/dev/null)"
    [[ -n $cmd ]] || { fail "no build command for $e"; return 1; }
    mkdir -p "$(dirname "$B/$e")"
    (cd "$B" && bash -c "$cmd") >> "$out/rebuild.txt" 2>&1 || { fail "rebuild of $e: $(tail -3 "$out/rebuild.txt")"; return 1; }
  done
  cp "$repro" "$1"
}
# A second apart, so that a time stamp taken from the clock would differ.
if rebuild "$out/one.exe" && sleep 1 && rebuild "$out/two.exe"; then
  cmp -s "$out/one.exe" "$out/two.exe" || fail "rebuilt installers differ: $(cmp "$out/one.exe" "$out/two.exe" | head -1)"
  python3 "$ZIN_SOURCE/tests/product/pecheck.py" "$out/two.exe" >/dev/null || fail "rebuilt installer has a time stamp"
fi
finish
