#!/usr/bin/env bash
# Authenticode signing with a throwaway CA and code-signing certificate: the
# installer, the uninstaller inside the installed folder and (with
# --sign-payload) the product's programs verify; a flipped byte does not; two
# signings give the same bytes; without signing options the output is the
# unsigned build; the key and its password stay out of every log and the
# build folder; the signed installer installs; Wine's WinVerifyTrust with the
# CA in the machine's root store accepts the installer.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/publisher/lib.sh"
S="$(scratch publisher_signing)"
K="$S/keys"
mkdir -p "$K"
pass='geheim Pass-7'
printf '%s\n' "$pass" > "$K/pass.txt"
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$K/ca.key" -out "$K/ca.pem" -days 30 -subj "/CN=Qingtian Test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign &&
  openssl x509 -in "$K/ca.pem" -outform DER -out "$K/ca.der" &&
  openssl req -new -newkey rsa:2048 -keyout "$K/sign.key" -passout "file:$K/pass.txt" -out "$K/sign.csr" \
    -utf8 -subj "/CN=晴天软件 代码签名" &&
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > "$K/ext.cnf" &&
  openssl x509 -req -in "$K/sign.csr" -CA "$K/ca.pem" -CAkey "$K/ca.key" -CAcreateserial -out "$K/sign.pem" \
    -days 30 -extfile "$K/ext.cnf" &&
  # A vendor's library in the payload that is signed already.
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$K/vendor.key" -out "$K/vendor.pem" -days 30 -subj /CN=VendorTest &&
  osslsigncode sign -h sha256 -certs "$K/vendor.pem" -key "$K/vendor.key" -in "$TB/pubapp.exe" -out "$K/Vendor.dll"
} > "$S/openssl.log" 2>&1 || { fail "openssl could not make the test certificates"; finish; }
grep -q ENCRYPTED "$K/sign.key" || fail "the signing key is not encrypted"
export SOURCE_DATE_EPOCH="$(date +%s)"   # after the certificates' start of validity
Q_PREP="mkdir -p payload/vendor && cp '$K/Vendor.dll' payload/vendor/"
sign_opts=(--sign-cert "$K/sign.pem" --sign-key "$K/sign.key" --sign-pass-file "$K/pass.txt"
           --sign-url https://qingtian.example/ --sign-payload)
verify() { osslsigncode verify -CAfile "$K/ca.pem" -in "$1" > "$2" 2>&1; }

q_package "$S" 3.1.0.7 QingtianSetup.exe || fail "unsigned packaging failed"
cp "$S/out/QingtianSetup.exe" "$S/u1.exe"
: > "$S/build.log"   # from here on, nothing may need compiling
q_package "$S" 3.1.0.7 QingtianSetup.exe "${sign_opts[@]}" || fail "signed packaging failed"
cp "$S/out/QingtianSetup.exe" "$S/s1.exe"
for secret in "$pass" "$(sed -n 2p "$K/sign.key")"; do
  grep -rqF -- "$secret" "$Q_PKG_BUILD" "$S/package.out" && fail "the key or its password is in the build folder or the output"
done
[[ -z "$(find "$Q_PKG_BUILD" -name '*.pem' -o -name '*.key' | head -1)" ]] || fail "key files in the build folder"
q_package "$S" 3.1.0.7 QingtianSetup.exe "${sign_opts[@]}" || fail "second signed packaging failed"
cp "$S/out/QingtianSetup.exe" "$S/s2.exe"
q_package "$S" 3.1.0.7 QingtianSetup.exe || fail "unsigned packaging after signing failed"
cp "$S/out/QingtianSetup.exe" "$S/u2.exe"
grep -q 'Building C' "$S/build.log" && fail "sources changed while the test ran: the comparisons below cannot hold"
cmp -s "$S/u1.exe" "$S/u2.exe" || fail "unsigned output changed after a signed run"
cmp -s "$S/s1.exe" "$S/s2.exe" || fail "two signings of the same tree differ"
cmp -s "$S/u2.exe" "$Q_PKG_BUILD/publisher/Setup.exe" || fail "unsigned output differs from the build"

# Signing the payload's programs never touches the publisher's own files.
cmp -s "$S/payload/Qingtian.exe" "$TB/pubapp.exe" || fail "the publisher's payload file was changed"
# A signing step that fails fails the run: exit code 1, no installer written.
cp "$S/u2.exe" "$S/out/QingtianSetup.exe"
q_package "$S" 3.1.0.7 QingtianSetup.exe "${sign_opts[@]}" --timestamp-url http://127.0.0.1:9/ 2>/dev/null
check_eq "$?" 1 "exit code with an unreachable time-stamp server"
cmp -s "$S/u2.exe" "$S/out/QingtianSetup.exe" || fail "a failed signing run changed the earlier installer"
check_eq "$(find "$S/out" -type f | wc -l)" 1 "files in the output folder after a failed signing run"
grep -rqF -- "$pass" "$S/package.out" "$Q_PKG_BUILD" && fail "the password is in the output or build folder after a failed run"

verify "$S/s1.exe" "$S/v1.txt" || fail "osslsigncode verify refuses the signed installer: $(tail -3 "$S/v1.txt")"
check_contains "$S/v1.txt" "Text description: 晴天笔记" "program name in the signature"
check_contains "$S/v1.txt" "URL description: https://qingtian.example/" "URL in the signature"
check_contains "$S/v1.txt" "Signing time: $(LC_ALL=C TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%b %e %H:%M:%S %Y')" "signing time"
check_contains "$S/v1.txt" "Message digest algorithm  : SHA256" "SHA-256 digest"
verify "$S/u1.exe" "$S/vu.txt" && fail "the unsigned installer verifies"
# One flipped byte in the middle (the payload resource).
cp "$S/s1.exe" "$S/flipped.exe"
off=$(( $(stat -c %s "$S/s1.exe") / 2 ))
python3 - "$S/flipped.exe" "$off" <<'PY'
import sys
p, off = sys.argv[1], int(sys.argv[2])
with open(p, "r+b") as f:
    f.seek(off); b = f.read(1); f.seek(off); f.write(bytes([b[0] ^ 0x01]))
PY
verify "$S/flipped.exe" "$S/vf.txt" && fail "a flipped byte still verifies"

# Wine's trust provider, with the CA in the machine's root store.
"${WR[@]}" "$TB/trustcheck.exe" addroot "$(dos "$K/ca.der")" || fail "CA not added to the root store"
trust() { "${WR[@]}" "$TB/trustcheck.exe" verify "$(dos "$1")" | tr -d '\r'; }
check_eq "$(trust "$S/s1.exe")" 0x00000000 "WinVerifyTrust of the signed installer"
check_eq "$(trust "$S/u1.exe")" 0x800b0100 "WinVerifyTrust of the unsigned installer (no signature)"
wv_flipped="$(trust "$S/flipped.exe")"
echo "WinVerifyTrust of the flipped copy: $wv_flipped"
[[ $wv_flipped != 0x00000000 ]] || fail "WinVerifyTrust accepts the flipped copy"
"${WR[@]}" "$TB/trustcheck.exe" delroot "$(dos "$K/ca.der")" || fail "CA not removed from the root store"

# The signed installer installs; what it installs is signed.
q_clean
"${WR[@]}" "$S/s1.exe" /InstallSlience true
check_eq "$?" 0 "install exit code of the signed installer"
verify "$Q_UNIX/Uninstall.exe" "$S/vun.txt" || fail "installed Uninstall.exe does not verify"
for f in Qingtian.exe QingtianService.exe; do
  verify "$Q_UNIX/$f" "$S/vp.txt" || fail "payload program $f does not verify"
done
verify "$Q_UNIX/vendor/Vendor.dll" "$S/vv.txt"
check_contains "$S/vv.txt" "Subject: /CN=VendorTest" "a payload file's own signature is kept"
check_not_contains "$S/vv.txt" "Qingtian Test CA" "a payload file's own signature is kept"
cmp -s "$Q_UNIX/文档/说明.txt" "$S/payload/文档/说明.txt" || fail "a data file was changed"
q_uninstall "$S"
q_clean
finish
