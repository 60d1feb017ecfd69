#!/usr/bin/env bash
# Packaging writes the winget manifest beside the installer it made (the
# second product, with an installer address in its configuration): both forms
# validate and match the installer, its version resource and configuration.
# Without an address no manifest is written and packaging still succeeds.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/publisher/lib.sh"
S="$(scratch deploy_package)"
PY=/usr/bin/python3; [[ -x $PY ]] || PY=python3
Q_PREP='echo "global_installer_url = \"https://qingtian.example/QingtianSetup.exe\"" >> config.lua' \
  q_package "$S/a" 3.1.0.7 QingtianSetup.exe || fail "packaging failed"
single="$S/a/out/QingtianSetup.winget.yaml"
[[ -s $single ]] || { fail "no manifest beside the installer"; finish; }
"$ZIN_BUILD/host/lua52" "$ZIN_SOURCE/tools/pkgconfig.lua" "$S/a/config.lua" "$ZIN_SOURCE/scripts/config_values.txt" \
  > "$S/values" || fail "pkgconfig.lua failed"
"$PY" "$ZIN_SOURCE/tests/deploy/checkmanifest.py" validate "$ZIN_SOURCE/tests/deploy/winget" \
  "$S/a/out/QingtianSetup.exe" "$single" "$S/a/out/QingtianSetup.winget" "$S/values" > "$S/problems"
check_eq "$?/$(head -5 "$S/problems")" "0/" "the packaged installer's manifest"
q_package "$S/b" 3.1.0.7 QingtianSetup.exe || fail "packaging without an installer address failed"
[[ -f $S/b/out/QingtianSetup.exe && ! -e $S/b/out/QingtianSetup.winget.yaml ]] ||
  fail "without an installer address: an installer and no manifest"
finish
