#!/usr/bin/env bash
# The publisher's kit (build/kit) packages and signs from a copy of its own,
# with a PATH that holds only the programs its README lists and the shell's
# tools (no compiler, CMake or Ninja) and a HOME without the dependency cache:
# the installer is byte-identical to the one tools/package.sh makes in the tree.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/publisher/lib.sh"
S="$(scratch publisher-kit)"
[[ -f $ZIN_BUILD/kit/core/Setup.exe ]] || { fail "no kit in the build"; finish; }
cp -a "$ZIN_BUILD/kit" "$S/kit"
rm -rf "$S/kit/build-package"

# PATH: links to the programs packaging may use, by their real files.
mkdir -p "$S/bin" "$S/home"
for c in bash sh env cat cp mv rm ln mkdir dirname basename find sort awk head tail tr od cmp sha256sum xargs \
         stat touch date mktemp grep sed cut ls wc printf 7zz osslsigncode openssl rsvg-convert convert qrencode; do
  p="$(command -v "$c")" || { fail "$c is not installed"; continue; }
  ln -s "$(readlink -f "$p")" "$S/bin/$c"
done
ln -s "$(python3 -c 'import os, sys; print(os.path.realpath(sys.executable))')" "$S/bin/python3"
kitenv=(env -i "PATH=$S/bin" "HOME=$S/home" LANG=C.UTF-8)
for c in gcc cc c++ g++ i686-w64-mingw32-gcc i686-w64-mingw32-g++-posix i686-w64-mingw32-windres ld cmake ninja make; do
  ! "${kitenv[@]}" bash -c "command -v $c" >/dev/null || fail "$c is on the kit's PATH"
done

# The product and a code-signing certificate of its own.
bash "$ZIN_SOURCE/tests/publisher/mkproduct.sh" "$S/product" "$TB/pubapp.exe" 3.1.0.7 || { fail "mkproduct"; finish; }
K="$S/keys"; mkdir -p "$K"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$K/sign.key" -out "$K/sign.pem" -days 30 \
  -subj "/CN=Kit Test" -addext extendedKeyUsage=codeSigning > "$S/openssl.log" 2>&1 || { fail "openssl"; finish; }
export SOURCE_DATE_EPOCH="$(date +%s)"
opts=(--payload "$S/product/payload" --config "$S/product/config.lua" --sign-cert "$K/sign.pem" --sign-key "$K/sign.key"
      --sign-payload)

(cd "$S" && "${kitenv[@]}" "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH" bash kit/tools/package.sh "${opts[@]}" \
   --out "$S/out/kit.exe") > "$S/kit.txt" 2>&1 || fail "packaging with the kit: $(tail -5 "$S/kit.txt")"
[[ ! -e $S/home/.cache ]] || fail "the kit wrote a dependency cache into HOME"
ZIN_PACKAGE_BUILD="$S/tree-build" bash "$ZIN_SOURCE/tools/package.sh" "${opts[@]}" --out "$S/out/tree.exe" \
  > "$S/tree.txt" 2>&1 || fail "packaging in the tree: $(tail -5 "$S/tree.txt")"
if [[ -f $S/out/kit.exe && -f $S/out/tree.exe ]]; then
  cmp -s "$S/out/kit.exe" "$S/out/tree.exe" || fail "the kit's installer differs from the tree's: $(cmp "$S/out/kit.exe" "$S/out/tree.exe")"
  osslsigncode verify -CAfile "$K/sign.pem" -in "$S/out/kit.exe" > "$S/verify.txt" 2>&1
  check_contains "$S/verify.txt" "Succeeded" "the kit's installer is signed"
  check_contains "$S/kit/build-package/package.log" "signing Qingtian.exe" "payload programs signed"
fi
# A second run with nothing changed signs nothing again and gives the same bytes.
(cd "$S" && "${kitenv[@]}" "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH" bash kit/tools/package.sh "${opts[@]}" \
   --out "$S/out/again.exe") > "$S/again.txt" 2>&1 || fail "second kit run: $(tail -5 "$S/again.txt")"
cmp -s "$S/out/kit.exe" "$S/out/again.exe" || fail "second run differs"
! grep -q "^signing " "$S/kit/build-package/package.log" || fail "second run signed again: $(grep '^signing ' "$S/kit/build-package/package.log" | head -3)"
check_contains "$S/kit/build-package/package.log" "kept from an earlier run" "signatures kept"
! grep -q "^payload archive" "$S/kit/build-package/package.log" || fail "second run archived the payload again"
# Another certificate: nothing signed with the first one is reused.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$K/other.key" -out "$K/other.pem" -days 30 \
  -subj "/CN=Kit Other" -addext extendedKeyUsage=codeSigning >> "$S/openssl.log" 2>&1 || fail "openssl (second certificate)"
(cd "$S" && "${kitenv[@]}" "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH" bash kit/tools/package.sh "${opts[@]}" \
   --sign-cert "$K/other.pem" --sign-key "$K/other.key" --out "$S/out/other.exe") > "$S/other.txt" 2>&1 ||
  fail "run with another certificate: $(tail -5 "$S/other.txt")"
for f in Uninstall.exe Qingtian.exe Setup.exe; do
  check_contains "$S/kit/build-package/package.log" "signing $f" "$f signed again with the other certificate"
done
# (the service program has the main program's bytes: signed once in this run)
for f in out/other.exe kit/build-package/publisher/payload/QingtianService.exe kit/build-package/publisher/payload/Uninstall.exe; do
  osslsigncode verify -CAfile "$K/other.pem" -in "$S/$f" > "$S/verify2.txt" 2>&1
  check_contains "$S/verify2.txt" "Succeeded" "$f signed with the other certificate"
done
# A kit without its installer core says so and writes nothing; an earlier output stays.
cp -a "$S/kit" "$S/broken"
rm -rf "$S/broken/build-package" "$S/broken/core/Setup.exe"
echo earlier > "$S/out/broken.exe"
(cd "$S" && "${kitenv[@]}" bash broken/tools/package.sh "${opts[@]:0:4}" --out "$S/out/broken.exe") > "$S/broken.txt" 2>&1
check_eq "$?" 1 "exit code without the installer core"
check_contains "$S/broken.txt" "the installer core is not built ($S/broken/core/Setup.exe is missing)" "message without the installer core"
check_eq "$(cat "$S/out/broken.exe")" earlier "earlier output kept"
[[ ! -e $S/broken/build-package ]] || fail "a work folder was made without the installer core"
finish
