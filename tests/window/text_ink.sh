#!/usr/bin/env bash
# Every text of the installer window is drawn on the screen: on the first
# page, the progress page and the completion page, each text control's
# rectangle (read through the accessibility tree) holds ink in its text colour
# that the same page drawn off-screen without texts does not. Needs an X
# screen (PREFIX x11 or stock). Screenshots: build/window-ink-<kind>-<page>.png.
# INK_LANG names the language the pages speak (default zh-CN); INK_TEXTS a
# file of "PAGE<TAB>CONTROL<TAB>TEXT" lines the pages must show (TEXT ending
# in '*': the text's start). INK_PICTURES a file of "PAGE<TAB>PICTURES<TAB>
# REGIONS" lines (tests/lang/pictures.py): where the page's pictures carry
# texts the screen shows INK_LANG's pictures, not INK_OTHER_LANG's.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/window/wlib.sh"
source "$ZIN_SOURCE/tests/stock/inklib.sh"
[[ -n ${DISPLAY:-} ]] || { fail "no X screen for prefix kind $ZIN_PREFIX_KIND"; finish; }
S="$(scratch window_text_ink)"
export ZIN_WX_OUT="$(dos "$S/ev")"
export ZIN_WX_PATH="$(dos "$S/inst")\\Zelvo"
export ZIN_WX_HOLD="$(dos "$S/hold")"

# check_page PAGE: screenshots until every text of the page shows ink (bounded).
check_page() {
  local page="$1" shot="$ZIN_BUILD/window-ink-$ZIN_PREFIX_KIND-$1.png" checks ox oy
  mapfile -t checks < <(ink_checks "$page" "${INK_LANG:-zh-CN}")
  local lang=() pics=() regions=""
  [[ -n ${INK_LANG:-} ]] && lang=(--lang "$(dos "$ZIN_BUILD/lang/zelvo_setup.txt")" "$INK_LANG")
  "${WR[@]}" "$TB/skinshot.exe" 'D:\skin\skin.zip' "$page" "$scale" "$(dos "$S/blank$page.png")" "${lang[@]}" \
    --blank-texts >/dev/null || { fail "off-screen page $page without texts"; return; }
  [[ -n ${INK_PICTURES:-} ]] && { picture_candidates "$page" || return; }
  for _ in $(seq 20); do
    read -r ox oy < <(WT origin CDlgInstall)
    dump > "$S/controls$page.tsv"
    /usr/bin/import -window root "$shot" 2>/dev/null &&
      python3 "$INK" "$shot" "$S/controls$page.tsv" --origin "$ox,$oy" --blank "$S/blank$page.png" \
        "${checks[@]}" > "$S/ink$page.txt" 2>&1 &&
      { [[ -z $regions ]] || python3 "$ZIN_SOURCE/tests/lang/pictures.py" "$shot" "$ox,$oy" "$scale" "$regions" \
          "${pics[@]}" > "$S/pictures$page.txt" 2>&1; } && { check_texts "$page"; return; }
    sleep 0.5
  done
  if [[ -s $S/pictures$page.txt ]] && ! grep -qv '^ok' "$S/ink$page.txt"; then
    fail "pictures of page $page: $(grep -v '^ok' "$S/pictures$page.txt" | tr '\n' ' ')"
  else
    fail "texts of page $page not drawn: $(grep -v '^ok' "$S/ink$page.txt" | tr '\n' ' ')"
  fi
}

# picture_candidates PAGE: the page's pictures (INK_PICTURES) as the toolkit
# makes them at the scale in INK_LANG and in INK_OTHER_LANG: pics, regions.
picture_candidates() {
  local p names r name side tag
  while IFS=$'\t' read -r p names r; do
    [[ $p == "$1" ]] || continue
    regions="$r"
    for side in want not; do
      tag="$INK_LANG"; [[ $side == not ]] && tag="$INK_OTHER_LANG"
      pics+=("--$side")
      for name in $names; do
        local f="$S/pic-$tag-${name//\//_}"
        "${WR[@]}" "$TB/skinshot.exe" 'D:\skin\skin.zip' 0 "$scale" "$(dos "$f")" \
          --lang "$(dos "$ZIN_BUILD/lang/zelvo_setup.txt")" "$tag" --image "$name" >/dev/null ||
          { fail "picture $name in $tag cannot be made"; return 1; }
        pics+=("$f")
      done
    done
  done < "$INK_PICTURES"
}

check_texts() {
  [[ -n ${INK_TEXTS:-} ]] || return 0
  local p name want got
  while IFS=$'\t' read -r p name want; do
    [[ $p == "$1" ]] || continue
    got="$(awk -F'\t' -v n="$name" '$1 == n { print $2; exit }' "$S/controls$1.tsv")"
    if [[ $want == *'*' ]]; then
      [[ $got == "${want%'*'}"* ]] || fail "page $1: $name reads '$got', not '$want'"
    else
      check_eq "$got" "$want" "page $1: $name"
    fi
  done < "$INK_TEXTS"
}

start_installer "$S/rc"
size="$(field VertInitView 6 | cut -d, -f3)"
scale=$(( ${size:-0} * 100 / 600 ))
(( scale >= 100 )) || fail "page width $size"
check_page 0
click BtnInstall
wait_for 20 visible VertInstallView || fail "progress page not shown"
check_page 1
touch "$S/hold"
wait_for 30 visible VertCompleteView || fail "completion page not shown"
check_page 2
WT syscmd CDlgInstall 61536
wait_gone 20
finish
