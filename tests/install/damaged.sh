#!/usr/bin/env bash
# A damaged installer (cut short, its end zeroed, bytes of its payload
# flipped) refuses itself before it writes anything: one log line when
# silent, one box when windowed, exit code 1603. A signature added after
# sealing keeps it whole. A payload damaged before packaging: the unpack
# failure message, exit code 0, no registry values; the same when the
# uninstaller's data files cannot be written.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch install_damaged)"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/Install_$(date +%Y-%m-%d).log"
zelvo_clean
python3 "$ZIN_SOURCE/tools/sealexe.py" --check "$SETUP" || fail "the demo installer is not sealed"

# refused RC_LABEL EXE ARGS...: ends with 1603 and the log line (or the
# system does not start it at all: runrc's 126), nothing written.
refused() {
  local label="$1" exe="$2" before started
  shift 2
  before="$(wc -l 2>/dev/null < "$LOG" || echo 0)"
  timeout -k 5 120 "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc-$label")" "$(dos "$exe")" "$@"
  started=$?
  if [[ ! -s $S/rc-$label && $started == 126 ]]; then
    echo "$label: the system refused to start it"
  else
    check_eq "$(tr -d '\r\n' < "$S/rc-$label" 2>/dev/null)" 1603 "$label: exit code"
    tail -n +"$((before + 1))" "$LOG" 2>/dev/null | grep -aqF "the installer is damaged (" \
      || fail "$label: no log line naming the damage"
  fi
  [[ ! -e $PROGRAM_UNIX ]] || fail "$label: install folder made"
  for k in "$RKEY_LM" "$RKEY_CU" "$UKEY"; do ! reg_key_exists "$k" || fail "$label: $k written"; done
}
for kind in truncate zero-tail flip16; do
  python3 "$ZIN_SOURCE/tools/corrupt_payload.py" --make "$kind" --exe "$SETUP" --to "$S/$kind.exe" \
    || fail "$kind: no damaged copy"
  refused "$kind" "$S/$kind.exe" /InstallSlience true
  refused "$kind-unattended" "$S/$kind.exe" /InstallUnattended TRUE
done
# Windowed: one box, then the same end.
"${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc-box")" "$(dos "$S/flip16.exe")" &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box '错误' --from "$(dos "$S/rc-box")" --timeout 60 --press OK --out "$(dos "$S/box")"
check_eq "$?" 0 "windowed: box shown"
wait "$pid"
check_eq "$(cat "$S/box" 2>/dev/null)" "安装程序已损坏，无法安装。请重新下载安装程序。" "windowed: box text"
check_eq "$(tr -d '\r\n' < "$S/rc-box" 2>/dev/null)" 1603 "windowed: exit code"
[[ ! -e $PROGRAM_UNIX ]] || fail "windowed: install folder made"

# Signed after sealing (osslsigncode pads the file and appends the
# certificate table): whole, and it installs; damaged after signing: refused.
K="$S/keys"; mkdir -p "$K"
if openssl req -x509 -newkey rsa:2048 -nodes -keyout "$K/k.pem" -out "$K/c.pem" -days 2 -subj /CN=ZinSealTest \
     > "$S/openssl.log" 2>&1 &&
   osslsigncode sign -h sha256 -certs "$K/c.pem" -key "$K/k.pem" -in "$SETUP" -out "$S/signed.exe" >> "$S/openssl.log" 2>&1; then
  python3 "$ZIN_SOURCE/tools/sealexe.py" --check "$S/signed.exe" || fail "signed: the seal no longer holds"
  (( $(stat -c %s "$S/signed.exe") > $(stat -c %s "$SETUP") )) || fail "signed: no certificate table appended"
  timeout -k 5 180 "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/rc-signed")" "$(dos "$S/signed.exe")" /InstallSlience true
  check_eq "$(tr -d '\r\n' < "$S/rc-signed" 2>/dev/null)" 0 "signed: exit code"
  [[ -f $PROGRAM_UNIX/Uninst.dar0 ]] || fail "signed: not installed"
  zelvo_clean
  rm -rf "$PROGRAM_UNIX"
  python3 "$ZIN_SOURCE/tools/corrupt_payload.py" --make flip16 --exe "$S/signed.exe" --to "$S/signed-flip.exe"
  refused signed-flip "$S/signed-flip.exe" /InstallSlience true
  # Bytes appended after the signature are not the signature.
  { cat "$S/signed.exe"; printf 'appended'; } > "$S/signed-tail.exe"
  refused signed-tail "$S/signed-tail.exe" /InstallSlience true
else
  fail "signing the installer failed: $(tail -3 "$S/openssl.log")"
fi
zelvo_clean
zelvo_unpack_failure "damaged payload" "$TB/install/fx_damaged.exe" /InstallSlience true
check_eq "$(reg_value "$RKEY_CU" AppPath)" "" "no AppPath after a failed unpack"
[[ ! -e $PROGRAM_UNIX/Uninst.dar0 ]] || fail "uninstaller data written after a failed unpack"
zelvo_clean

# On another drive than the temporary folder: no staging folder is left
# beside the install folder (nothing had to be moved aside).
mkdir -p "$S/edrive"
rm -f "$WINEPREFIX/dosdevices/e:"; ln -s "$S/edrive" "$WINEPREFIX/dosdevices/e:"
trap 'rm -f "$WINEPREFIX/dosdevices/e:"' EXIT
zelvo_unpack_failure "damaged payload on E:" "$TB/install/fx_damaged.exe" '/path:E:\Apps\Zelvo' /InstallSlience true
[[ ! -e $S/edrive/Apps/del_reboot ]] || fail "E:\Apps\del_reboot left after a failed unpack"
zelvo_clean

# The payload unpacks, but a data file for the uninstaller cannot be written
# (a folder has its name): the same message, and nothing passes as installed.
mkdir -p "$PROGRAM_UNIX/Uninst.dar1"
echo "a file of the user's" > "$PROGRAM_UNIX/Uninst.dar1/keep.txt"
zelvo_unpack_failure "data file not writable" "$SETUP" /InstallSlience true
[[ ! -e $PROGRAM_UNIX/Uninst.dar0 ]] || fail "Uninst.dar0 left without Uninst.dar1"
[[ -f $PROGRAM_UNIX/Uninst.dar1/keep.txt ]] || fail "the folder in the data file's place was removed"
zelvo_clean
finish
