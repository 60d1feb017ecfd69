#!/usr/bin/env bash
# A product name that holds the characters of the skin's "%{key|product=...}"
# syntax ('|', '}', '\') reaches the window whole: the default skin made with
# that name shows "Run NAME at startup" (en-US) on its start-with-Windows box,
# never the raw reference.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch lang_reference)"
bundle="$(dos "$ZIN_BUILD/lang/zelvo_setup.txt")"
names=('Lumen | Photo' 'Lumen} Photo' 'C:\Lumen\' '\|}{product}' 'Zelvo 看图')
n=0
for name in "${names[@]}"; do
  d="$S/skin$((n += 1))"
  python3 "$ZIN_SOURCE/skin/mkskin.py" --src "$ZIN_SOURCE/skin/src" --work "$d" --zip "$d.zip" --ico "$d.ico" \
    --name "$name" >"$d.log" 2>&1 || { fail "'$name': no skin made: $(tail -n 1 "$d.log")"; continue; }
  "${WR[@]}" "$TB/skinshot.exe" "$(dos "$d.zip")" 0 100 "$(dos "$d.png")" --lang "$bundle" en-US \
    --rects "$(dos "$d.tsv")" >/dev/null 2>>"$d.log" || { fail "'$name': no render"; continue; }
  got="$(awk -F'\t' '$1 == "CheckAutoStartup" { print $2; exit }' "$d.tsv")"
  check_eq "$got" "Run $name at startup" "'$name': the start-with-Windows box"
done
finish
