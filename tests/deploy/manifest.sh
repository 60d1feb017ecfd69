#!/usr/bin/env bash
# The winget manifest of the demo installer: both forms validate against the
# published 1.10.0 schemas and say what the installer and its configuration
# say; a changed field is caught; values that do not fit the format are
# refused with one line and exit code 2, leaving an earlier manifest as it was.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch deploy_manifest)"
# Debian's python3 with its python3-jsonschema and python3-yaml.
PY=/usr/bin/python3; [[ -x $PY ]] || PY=python3
CHECK=("$PY" "$ZIN_SOURCE/tests/deploy/checkmanifest.py")
MK=("$PY" "$ZIN_SOURCE/tools/mkmanifest.py")
SETUP="$ZIN_BUILD/ZelvoSetup.exe"
SCHEMAS="$ZIN_SOURCE/tests/deploy/winget"

"$ZIN_BUILD/host/lua52" "$ZIN_SOURCE/tools/pkgconfig.lua" "$ZIN_BUILD/gen/scripts/global_var.lua" \
  "$ZIN_SOURCE/scripts/config_values.txt" > "$S/values" || fail "pkgconfig.lua failed"
"${MK[@]}" --installer "$SETUP" --values "$S/values" --out-dir "$S/out" 2>"$S/err"
check_eq "$?" 0 "mkmanifest exit code ($(head -c 300 "$S/err"))"
single="$S/out/ZelvoSetup.winget.yaml"; multi="$S/out/ZelvoSetup.winget"
for f in "$single" "$multi/Zelvo.Zelvo.yaml" "$multi/Zelvo.Zelvo.installer.yaml" "$multi/Zelvo.Zelvo.locale.zh-CN.yaml"; do
  [[ -s $f ]] || fail "no $f"
done
"${CHECK[@]}" validate "$SCHEMAS" "$SETUP" "$single" "$multi" "$S/values" > "$S/problems"
check_eq "$?/$(head -5 "$S/problems")" "0/" "the demo's manifest"
[[ -z "$(find "$S/out" -name '*.tmp*')" ]] || fail "temporary files left"

# A manifest that says something else is caught: by the schema or by the installer.
n=0
tamper() {  # tamper WHAT PYTHON-EXPRESSION-ON-d
  n=$((n + 1)); rm -rf "$S/t$n"; cp -r "$S/out" "$S/t$n"
  "$PY" - "$S/t$n/ZelvoSetup.winget.yaml" "$2" <<'PY'
import sys, yaml
p, expr = sys.argv[1], sys.argv[2]
d = yaml.safe_load(open(p, encoding="utf-8"))
i = d["Installers"][0]
exec(expr)
open(p, "w", encoding="utf-8").write(yaml.safe_dump(d, allow_unicode=True))
PY
  "${CHECK[@]}" validate "$SCHEMAS" "$SETUP" "$S/t$n/ZelvoSetup.winget.yaml" "$S/t$n/ZelvoSetup.winget" "$S/values" > "$S/tp$n"
  [[ $? == 1 && -s $S/tp$n ]] || fail "$1: not caught"
}
tamper "another installer's hash" 'i["InstallerSha256"] = "0" * 64'
tamper "no short description" 'del d["ShortDescription"]'
tamper "an installer type the schema lacks" 'i["InstallerType"] = "setup"'
tamper "a success code of 0" 'i["InstallerSuccessCodes"] = [0]'
tamper "another product code" 'i["ProductCode"] = "Other"'
tamper "a silent switch the installer lacks" 'i["InstallerSwitches"]["Silent"] = "/VERYSILENT"'
tamper "another version" 'd["PackageVersion"] = "2.0.0.17"'
tamper "a missing return code" 'i["ExpectedReturnCodes"].pop()'

# Refused values: exit 2, one line, nothing written, the earlier manifest kept.
cp -r "$S/out" "$S/keep"
refuse() {  # refuse WHAT SED-ON-VALUES [MKMANIFEST-ARGS...]
  local what="$1" edit="$2"; shift 2
  n=$((n + 1))
  sed "$edit" "$S/values" > "$S/v$n"
  "${MK[@]}" --installer "$SETUP" --values "$S/v$n" --out-dir "$S/out" "$@" 2>"$S/e$n"
  check_eq "$?" 2 "$what: exit code"
  check_eq "$(wc -l < "$S/e$n")" 1 "$what: one line on stderr ($(cat "$S/e$n"))"
  diff -r "$S/keep" "$S/out" >/dev/null || fail "$what: the earlier manifest changed"
}
refuse "a version with a slash" 's|^global_version\t.*|global_version\t2.0/1|'
refuse "an uninstall key elsewhere" 's|^global_uninst_sub_key\t.*|global_uninst_sub_key\tSOFTWARE\\Zelvo|'
refuse "a licence address that is no web address" 's|^global_licence_url\t.*|global_licence_url\tftp://x/licence|'
refuse "an installer address with a space" 's|^global_installer_url\t.*|global_installer_url\thttps://x/a b.exe|'
refuse "no publisher" '/^global_company_name\t/d'
refuse "a package identifier without a dot" 's|x|x|' --package-id Zelvo
refuse "a package identifier with a space" 's|x|x|' --package-id "Zelvo.My App"
refuse "a locale that is none" 's|x|x|' --locale "zh_CN"
refuse "a line without a tab" '1i no tab here'
n=$((n + 1))
"${MK[@]}" --installer "$S/missing.exe" --values "$S/values" --out-dir "$S/out" 2>"$S/e$n"
check_eq "$?" 2 "a missing installer"
# No download address: nothing written, exit 0, the reason said.
sed '/^global_installer_url\t/d' "$S/values" > "$S/nourl"
"${MK[@]}" --installer "$SETUP" --values "$S/nourl" --out-dir "$S/none" 2>"$S/enourl"
check_eq "$?" 0 "without an installer address"
[[ ! -e $S/none ]] || fail "a manifest written without an installer address"
check_contains "$S/enourl" "no winget manifest" "the reason without an address"
finish
