#!/usr/bin/env bash
# A publisher's third language: tools/package.sh refuses a table that lacks a
# key of en-US (naming it), has a key en-US does not know, loses a
# placeholder or has a bad line, before anything is built; the complete table
# is carried, and an install forced into that language speaks it (shortcut
# names) and records it for the uninstaller.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/publisher/lib.sh"
S="$(scratch lang_package)"
L="$ZIN_SOURCE/lang"

# fr-FR.txt with three keys translated, the rest missing.
partial() {
  mkdir -p langs && cp "$L"/*.txt langs/
  cat > langs/fr-FR.txt <<'T'
# Français: commencé
window.title = Installation de {product}
box.error.title = Erreur
shortcut.uninstall = Désinstaller {product}
T
}
# fr-FR.txt complete: every key of en-US, its text prefixed.
complete() {
  mkdir -p langs && cp "$L"/*.txt langs/
  sed -e '/^[a-z]/s/ = / = FR /' "$L/en-US.txt" > langs/fr-FR.txt
  sed -i 's/^shortcut.uninstall = .*/shortcut.uninstall = Désinstaller {product}/' langs/fr-FR.txt
}

# case | preparation (in the product's folder) | arguments | message
P="--payload payload --config config.lua --out out/x.exe --languages langs"
cases=(
  "a third language with keys missing|partial|$P|langs/fr-FR.txt: lacks key box.backup_invalid.text (en-US has it) (and "
  "an unknown key|complete && echo 'box.titel = x' >> langs/fr-FR.txt|$P|langs/fr-FR.txt: unknown key box.titel (en-US does not have it)"
  "a placeholder lost|complete && sed -i 's/^free_space.text = .*/free_space.text = plein/' langs/fr-FR.txt|$P|langs/fr-FR.txt: key free_space.text: lacks placeholder {mb}"
  "a placeholder made up|complete && sed -i 's/^box.error.title = .*/box.error.title = {titre}/' langs/fr-FR.txt|$P|key box.error.title: unknown placeholder {titre}"
  "a bad line|complete && echo 'juste du texte' >> langs/fr-FR.txt|$P|langs/fr-FR.txt: line "
  "a bad escape|complete && echo 'zz = C:\\Programmes' >> langs/fr-FR.txt|$P|unknown escape"
  "a file that names no language|complete && cp langs/fr-FR.txt langs/francais.txt|$P|langs/francais.txt: the file name is not a language tag"
  "en-US without a shipped key|complete && sed -i '/^box.quit.title/d' langs/en-US.txt langs/fr-FR.txt langs/zh-CN.txt|$P|langs/en-US.txt: lacks key box.quit.title (the shipped en-US has it)"
  "no en-US table|complete && rm langs/en-US.txt|$P|has no en-US.txt"
  "no such folder|:|$P|--languages must name a folder"
  "configured language without a table|complete && echo 'global_language = \"de-DE\"' >> config.lua|$P|global_language 'de-DE' has no table"
  "language list naming a missing table|complete && echo 'global_languages = \"fr-FR,de-DE\"' >> config.lua|$P|the language list names de-DE, which has no table here"
  "configured language not in the list|complete && printf 'global_languages = \"fr-FR,en-US\"\\nglobal_language = \"zh-CN\"\\n' >> config.lua|$P|global_language 'zh-CN' is not in global_languages"
  "language value of the wrong type|complete && echo 'global_language = 7' >> config.lua|$P|global_language must be a text"
  "a skin text by language without a carried one|complete && echo 'global_skin_tagline = { [\"zh-CN\"] = \"轻\", [\"en-US\"] = \"Light\" }' >> config.lua|$P|skin input global_skin_tagline has no text for fr-FR"
  "a skin text for a language not carried|complete && echo 'global_skin_licence_note = { [\"zh-CN\"] = \"a\", [\"en-US\"] = \"b\", [\"fr-FR\"] = \"c\", [\"de-DE\"] = \"d\" }' >> config.lua|$P|skin input global_skin_licence_note has a text for de-DE, which is not a carried language"
  "a skin list by language holding a text|complete && echo 'global_skin_features = { [\"zh-CN\"] = \"a\" }' >> config.lua|$P|global_skin_features[\"zh-CN\"] must be a list of texts"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r what prep args msg <<<"$c"
  d="$S/case$((n += 1))"
  mkdir -p "$d/out"
  bash "$ZIN_SOURCE/tests/publisher/mkproduct.sh" "$d" "$TB/pubapp.exe" >/dev/null || { fail "$what: no product"; continue; }
  (cd "$d" && eval "$prep") || { fail "$what: preparation failed"; continue; }
  rc=0
  (cd "$d" && eval "ZIN_PACKAGE_BUILD=\"$d/build\" bash \"$ZIN_SOURCE/tools/package.sh\" $args" >"$d/o.txt" 2>"$d/e.txt") || rc=$?
  check_eq "$rc" 2 "$what: exit code"
  check_contains "$d/e.txt" "$msg" "$what: message"
  check_eq "$(wc -l < "$d/e.txt")" 1 "$what: one line on stderr"
  [[ -e $d/build ]] && fail "$what: a build folder was made"
  [[ -e $d/out/x.exe ]] && fail "$what: an installer was written"
done

# Complete: accepted and carried; an install forced into it speaks it.
q_clean
# Its skin texts by language: the first page's picture is made in each language
# whose texts differ from zh-CN's; a plain text is drawn alike in all.
bylang() {
  complete && cat >> config.lua <<'C'
global_skin_tagline = { ["zh-CN"] = "轻松记录", ["en-US"] = "Notes made easy", ["fr-FR"] = "Notes faciles" }
global_skin_slide_titles = { ["zh-CN"] = { "快", "稳" }, ["en-US"] = { "Fast", "Steady" }, ["fr-FR"] = { "快", "稳" } }
global_skin_licence_note = "Qingtian"
C
}
Q_PREP=bylang q_package "$S/ok" 3.1.0.7 QingtianSetup.exe --languages langs || fail "packaging the complete table failed"
skin_zip="$Q_PKG_BUILD/publisher/skin/skin.zip"
entries="$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$skin_zip")" ||
  fail "no skin package made"
for want in Image/BkViewInit@150.png Image/en-US/BkViewInit.png Image/en-US/BkViewInit@150.png \
            Image/fr-FR/BkViewInit@200.png Image/en-US/InstallBk1.png; do
  grep -qxF "$want" <<<"$entries" || fail "the skin package lacks $want"
done
# fr-FR's slides are zh-CN's, so are its progress pictures; the completion page has no text in its picture.
for not in Image/fr-FR/InstallBk0.png Image/en-US/BkViewComplete.png Image/zh-CN/BkViewInit.png; do
  grep -qxF "$not" <<<"$entries" && fail "the skin package has $not, which is the plain picture's twin"
done
SETUP_Q="$S/ok/out/QingtianSetup.exe"
[[ -f $SETUP_Q ]] || { fail "no installer written"; finish; }
for exe in "$SETUP_Q" "$Q_PKG_BUILD/publisher/uninstaller/Uninstall.exe"; do
  for tag in zh-CN en-US fr-FR; do
    grep -aqF "[$tag]" "$exe" || fail "$(basename "$exe") does not carry the $tag table"
  done
done
"${WR[@]}" "$SETUP_Q" /InstallSlience true /Lang:fr-FR
check_eq "$?" 0 "install exit code"
[[ -f $Q_PROGRAMS/晴天笔记.lnk && -f "$Q_PROGRAMS/Désinstaller 晴天笔记.lnk" ]] ||
  fail "start-menu shortcuts not in French: $(ls "$Q_PROGRAMS" 2>&1 | tr '\n' ' ')"
check_eq "$(reg_dump "$Q_LM" | sed -n 's/^Language REG_SZ //p')" fr-FR "language recorded for the uninstaller"
q_uninstall "$S/ok"
q_clean
finish
