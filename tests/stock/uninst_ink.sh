#!/usr/bin/env bash
# Every text of every page of the uninstaller's window is drawn, in Chinese and
# in English: off-screen renders of the four pages at the five scales (the
# shipped skin, and a copy whose font table names a face no machine has), then
# the real window of the demo product's uninstaller on the X screen, page by
# page, each text control's rectangle holding ink in its text colour that the
# page drawn without texts does not. Pictures: build/uninst-ink/<prefix kind>/.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
source "$ZIN_SOURCE/tests/stock/inklib.sh"
out="$ZIN_BUILD/uninst-ink/$ZIN_PREFIX_KIND"
rm -rf "$out"; mkdir -p "$out"
wr() { "${WR[@]}" "$@" 2>>"$out/wine.log"; }
LAYOUT=Layout/Uninstall.xml
unzip -l "$ZIN_BUILD/skin/skin.zip" | grep -qF "$LAYOUT" || fail "skin package has no $LAYOUT"
cp "$ZIN_BUILD/skin/skin.zip" "$out/noface.zip"
(cd "$out" && unzip -p noface.zip font.xml > font.xml && sed -i 's/微软雅黑/Zelvo Missing Face/g' font.xml &&
  zip -q noface.zip font.xml) || fail "cannot rewrite the font table"
bundle="$(dos "$ZIN_BUILD/lang/zelvo_uninstaller.txt")"
[[ -f $(unix "$bundle") ]] || fail "no language bundle of the uninstaller"

# --- off-screen --------------------------------------------------------------
for lang in zh-CN en-US; do
  for pkg in skin noface; do
    zipdos='D:\skin\skin.zip'
    [[ $pkg == noface ]] && zipdos="$(dos "$out/noface.zip")"
    for s in 100 125 150 175 200; do
      for page in "${UNINST_PAGES[@]}"; do
        f="$out/$lang-$pkg-$page-$s"
        common=("$zipdos" "$page" "$s")
        opts=(--layout "$LAYOUT" --lang "$bundle" "$lang" --value "product=Zelvo 看图")
        wr "$TB/skinshot.exe" "${common[@]}" "$(dos "$f.png")" "${opts[@]}" --rects "$(dos "$f.tsv")" >/dev/null \
          || { fail "render of $page at $s % ($lang, $pkg)"; continue; }
        wr "$TB/skinshot.exe" "${common[@]}" "$(dos "$f-blank.png")" "${opts[@]}" --blank-texts >/dev/null \
          || { fail "render without texts of $page at $s % ($lang, $pkg)"; continue; }
        mapfile -t checks < <(uninst_ink_checks "$page")
        python3 "$INK" "$f.png" "$f.tsv" --blank "$f-blank.png" "${checks[@]}" > "$f.ink" 2>&1 \
          || fail "texts missing on $page at $s % ($lang, $pkg): $(grep -v '^ok' "$f.ink" | tr '\n' ' ')"
      done
    done
  done
done

# --- the real window ---------------------------------------------------------
[[ -n ${DISPLAY:-} ]] || { fail "no X screen for prefix kind $ZIN_PREFIX_KIND"; finish; }
page_ink() { uninst_page_ink "$out/window-$1" "$2" 'D:\skin\skin.zip'; }

zelvo_netsh_standin
stat_start "$out/reports.jsonl"
for lang in zh-CN en-US; do
  zelvo_clean; pending_clear
  "${WR[@]}" "$SETUP" /InstallSlience true "/Lang:$lang"
  check_eq "$?" 0 "install ($lang)"
  "${WR[@]}" "$TB/runrc.exe" "$(dos "$out/rc-$lang")" "$PROGRAM_DIR\\Uninstall.exe" &
  run=$!
  upage VertConfirmView || fail "no confirmation page ($lang)"
  page_ink "$lang" VertConfirmView || fail "confirmation page went away ($lang)"
  uclick BtnUninstall
  # The progress page shows while the uninstall runs, before and after the
  # feedback page; its texts are checked in whichever stretch is long enough.
  progress_seen=0
  upage VertProgressView 20 && page_ink "$lang" VertProgressView && progress_seen=1
  upage VertFeedbackView 90 || fail "no feedback page ($lang)"
  page_ink "$lang" VertFeedbackView || fail "feedback page went away ($lang)"
  uclick BtnSkip
  ((progress_seen)) || { upage VertProgressView 10 && page_ink "$lang" VertProgressView && progress_seen=1; }
  ((progress_seen)) || fail "the progress page never stayed long enough to be read ($lang)"
  upage VertDoneView 90 || fail "no done page ($lang)"
  page_ink "$lang" VertDoneView || fail "done page went away ($lang)"
  uclick BtnDone
  ugone || fail "window stayed after Done ($lang)"
  wait "$run"
  check_eq "$(tr -d '\r\n' < "$out/rc-$lang" 2>/dev/null)" 0 "uninstaller exit code ($lang)"
done
stat_stop
zelvo_clean
(( FAILS )) && tail -n 20 "$out/wine.log" >&2
finish
