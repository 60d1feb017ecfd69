#!/usr/bin/env bash
# tools/package.sh refuses wrong inputs before it builds anything: one line on
# stderr, exit code 2, no build folder, no output file (an earlier one stays
# as it was).
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch publisher_refusals)"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$S/k1.pem" -out "$S/c1.pem" -days 2 -subj /CN=one 2>/dev/null &&
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$S/k2.pem" 2>/dev/null &&
openssl pkey -in "$S/k1.pem" -aes256 -passout pass:geheim -out "$S/k1enc.pem" 2>/dev/null ||
  fail "openssl could not make the test keys"
echo wrong > "$S/wrongpass.txt"

# case | preparation (run in the product's folder) | arguments | message
P="--payload payload --config config.lua"
cases=(
  "no output|:|$P|--out is required"
  "output not .exe|:|$P --out out/x.msi|--out must name a .exe file"
  "no payload|:|--config config.lua --out out/x.exe|--payload must name a folder"
  "payload missing|:|--payload nothere --config config.lua --out out/x.exe|--payload must name a folder"
  "config missing|:|--payload payload --config nothere.lua --out out/x.exe|--config must name a file"
  "unknown option|:|$P --out out/x.exe --frobnicate 1|unknown option --frobnicate"
  "option without value|:|$P --out|--out needs a value"
  "icon missing|:|$P --out out/x.exe --icon none.ico|--icon: no such file"
  "icon not an icon|echo text > bad.ico|$P --out out/x.exe --icon bad.ico|--icon is not an icon file"
  "skin not a zip|echo text > bad.zip|$P --out out/x.exe --skin bad.zip|--skin is not a ZIP package"
  "own scripts, a value they read missing|echo 'local c = global_company_name' > i.lua && cp i.lua u.lua && sed -i '/^global_company_name/d' config.lua|$P --out out/x.exe --install i.lua --uninstall u.lua|configuration lacks global_company_name"
  "install script missing|:|$P --out out/x.exe --install none.lua|--install: no such file"
  "script named as the shared helpers|echo 'x = 1' > common.lua|$P --out out/x.exe --uninstall common.lua|--uninstall: a script may not be named common.lua"
  "payload link|ln -s Qingtian.exe payload/link.exe|$P --out out/x.exe|payload entry is a link"
  "payload empty|rm -rf payload/* && mkdir payload/empty|$P --out out/x.exe|payload folder holds no file"
  "config syntax error|echo 'global_x = = 1' >> config.lua|$P --out out/x.exe|configuration does not run: config.lua:23: unexpected symbol"
  "config run-time error|echo 'global_x = nil .. 1' >> config.lua|$P --out out/x.exe|configuration does not run"
  "config calls os|echo 'os.execute(\"touch ran\")' >> config.lua|$P --out out/x.exe|configuration does not run"
  "config compiled|printf '\\033LuaR' > c.luac|--payload payload --config c.luac --out out/x.exe|is compiled"
  "config lacks a value|sed -i '/^global_company_name/d' config.lua|$P --out out/x.exe|configuration lacks global_company_name"
  "config value of wrong type|echo 'global_union_id = \"x\"' >> config.lua|$P --out out/x.exe|global_union_id must be a whole number"
  "misspelt value|echo 'global_versoin = \"3.1.0.8\"' >> config.lua|$P --out out/x.exe|configuration sets global_versoin, which no script reads (did you mean global_version?)"
  "unknown value|echo 'global_frobnicate_everything = 1' >> config.lua|$P --out out/x.exe|configuration sets global_frobnicate_everything, which no script reads (the known values are listed in config_values.txt)"
  "whole number as text|echo 'global_union_id = \"1\"' >> config.lua|$P --out out/x.exe|global_union_id must be a whole number, not the text \"1\" (write 1 without quotes)"
  "list of wrong type|echo 'global_skin_features = \"a\"' >> config.lua|$P --out out/x.exe|global_skin_features must be a list of texts"
  "list with a number|echo 'global_skin_slide_titles = { \"a\", 2 }' >> config.lua|$P --out out/x.exe|global_skin_slide_titles: entry 2 must be a text"
  "completion picture missing|echo 'global_skin_complete_picture = \"none.png\"' >> config.lua|$P --out out/x.exe|global_skin_complete_picture: no such file"
  "completion picture not a picture|echo text > p.png && echo 'global_skin_complete_picture = \"p.png\"' >> config.lua|$P --out out/x.exe|global_skin_complete_picture is not a PNG or JPEG picture"
  "config text of wrong type|echo 'global_product_name = 7' >> config.lua|$P --out out/x.exe|global_product_name must be a text"
  "config lacks the key|sed -i '/^global_reg_sub_key/d' config.lua|$P --out out/x.exe|lacks global_reg_sub_key"
  "key of another form|echo 'global_reg_sub_key = \"Qingtian\"' >> config.lua|$P --out out/x.exe|global_reg_sub_key must read SOFTWARE"
  "other product key|:|$P --out out/x.exe --product-key 'SOFTWARE\\Zelvo'|differs from the configuration's global_reg_sub_key"
  "bad version option|:|$P --out out/x.exe --version 1.2.3|version must be four numbers"
  "bad configured version|echo 'global_version = \"3.1 beta\"' >> config.lua|$P --out out/x.exe|version must be four numbers"
  "version number too big|:|$P --out out/x.exe --version 1.2.3.70000|at most 65535"
  "no main program|rm payload/Qingtian.exe|$P --out out/x.exe|payload has no main program 'Qingtian.exe' (global_main_app_name)"
  "main program outside|echo 'global_main_app_name = \"../x.exe\"' >> config.lua|$P --out out/x.exe|must be a path inside the install folder"
  "statistics library without host|cp payload/Qingtian.exe payload/qmstat.dll|$P --out out/x.exe|give its dispatch host with --stat-host"
  "host without library|:|$P --out out/x.exe --stat-host stats.example|--stat-host needs a statistics library"
  "bad host|cp payload/Qingtian.exe payload/qmstat.dll|$P --out out/x.exe --stat-host 'a b;c'|--stat-host must be a host name"
  "library hash without host|:|$P --out out/x.exe --stat-lib-sha256 $(printf 'a%.0s' {1..64})|--stat-lib-sha256 names a statistics library: give its dispatch host with --stat-host"
  "bad library hash|:|$P --out out/x.exe --stat-lib-sha256 abc|--stat-lib-sha256 must be 64 hex digits"
  "certificate without key|:|$P --out out/x.exe --sign-cert $S/c1.pem|--sign-cert and --sign-key go together"
  "payload signing without certificate|:|$P --out out/x.exe --sign-payload|--sign-payload needs --sign-cert"
  "timestamp without certificate|:|$P --out out/x.exe --timestamp-url http://ts.example|--timestamp-url needs --sign-cert"
  "key of another certificate|:|$P --out out/x.exe --sign-cert $S/c1.pem --sign-key $S/k2.pem|does not belong to the certificate"
  "certificate not a certificate|:|$P --out out/x.exe --sign-cert $S/k1.pem --sign-key $S/k1.pem|--sign-cert is not a PEM certificate"
  "encrypted key without password|:|$P --out out/x.exe --sign-cert $S/c1.pem --sign-key $S/k1enc.pem|--sign-key is encrypted: give its password in a file with --sign-pass-file"
  "encrypted key, wrong password|:|$P --out out/x.exe --sign-cert $S/c1.pem --sign-key $S/k1enc.pem --sign-pass-file $S/wrongpass.txt|--sign-key cannot be read"
  "password file missing|:|$P --out out/x.exe --sign-cert $S/c1.pem --sign-key $S/k1enc.pem --sign-pass-file $S/none|--sign-pass-file: no such file"
  "bad timestamp address|:|$P --out out/x.exe --sign-cert $S/c1.pem --sign-key $S/k1.pem --timestamp-url 'ftp://x'|--timestamp-url must be an http or https address"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r what prep args msg <<<"$c"
  d="$S/case$((n += 1))"
  mkdir -p "$d/out"
  bash "$ZIN_SOURCE/tests/publisher/mkproduct.sh" "$d" "$TB/pubapp.exe" >/dev/null || { fail "$what: no product"; continue; }
  (cd "$d" && eval "$prep") || { fail "$what: preparation failed"; continue; }
  printf 'earlier' > "$d/out/x.exe"
  rc=0
  (cd "$d" && eval "ZIN_PACKAGE_BUILD=\"$d/build\" bash \"$ZIN_SOURCE/tools/package.sh\" $args" >"$d/o.txt" 2>"$d/e.txt") || rc=$?
  check_eq "$rc" 2 "$what: exit code"
  check_contains "$d/e.txt" "$msg" "$what: message"
  check_eq "$(wc -l < "$d/e.txt")" 1 "$what: one line on stderr"
  [[ -e $d/build ]] && fail "$what: a build folder was made"
  check_eq "$(cat "$d/out/x.exe")" earlier "$what: the earlier output file"
  check_eq "$(find "$d/out" -type f | wc -l)" 1 "$what: files in the output folder"
  [[ -e $d/ran ]] && fail "$what: the configuration ran a command"
done

# The password never shows in what packaging prints.
grep -rl geheim "$S"/case*/[oe].txt && fail "a password was printed"
bash "$ZIN_SOURCE/tools/package.sh" --help > "$S/help.txt"
check_eq "$?" 0 "--help exit code"
check_contains "$S/help.txt" "--sign-cert CERT.pem" "usage text"
finish
