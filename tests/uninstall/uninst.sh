# Shared steps of the uninstaller tests (source after lib.sh and zelvo.sh).
SESSION_KEY='HKLM\System\CurrentControlSet\Control\Session Manager'
pending_clear() { wine reg delete "$SESSION_KEY" /v PendingFileRenameOperations /f >/dev/null 2>&1; }
# The files and folders scheduled for deletion at reboot, one Windows path a line.
pending_list() {
  wine reg query "$SESSION_KEY" /v PendingFileRenameOperations 2>/dev/null | iconv -f GBK -t UTF-8 \
    | tr -d '\r' | sed -n 's/.*REG_MULTI_SZ *//p' | sed 's/\\0/\n/g' | sed 's/^\\??\\//' | grep -v '^$'
}
# check_left_scheduled LABEL UNIX_DIR WINDOWS_DIR PENDING_FILE: every file still in
# an install folder after the uninstall is scheduled for deletion at reboot.
check_left_scheduled() {
  local f
  [[ -e $2 ]] || return 0
  pending_list > "$4"
  while IFS= read -r f; do
    grep -qiF "$3\\${f//\//\\}" "$4" || fail "$1: left in the install folder, not scheduled: $f"
  done < <(cd "$2" && find . -type f | sed 's|^\./||')
}
# The uninstaller's window (class ZinUninstall), read and driven through its
# accessibility tree like the installer's. A dump that fails counts as no window.
UWT() { "${WR[@]}" "$TB/wintool.exe" "$@" | tr -d '\r'; }
udump() { UWT dump ZinUninstall; }
# ufield NAME COLUMN: 2 text, 4 state (hex), 6 x,y,w,h
ufield() { udump | awk -F'\t' -v n="$1" -v f="$2" '$1 == n { print $f; exit }'; }
uvisible() { local s; s="$(ufield "$1" 4)"; [[ -n $s ]] && (( (0x$s & 0x8000) == 0 )); }
# upage PAGE [SECS]: true once the page is the one shown.
upage() { wait_for "${2:-60}" uvisible "$1"; }
uclick() { UWT click ZinUninstall "$1" || fail "no control $1 in the uninstaller's window"; }
# uselect NAME: ticks an option box (once ticked, it stays).
uchecked() { local s; s="$(ufield "$1" 4)"; [[ -n $s ]] && (( (0x$s & 0x10) != 0 )); }
uselect() {
  uclick "$1"
  wait_for 10 uchecked "$1" || fail "option $1 not ticked"
}
# ugone [SECS]: the window has closed.
ugone() { "${WR[@]}" "$TB/uidriver.exe" gone ZinUninstall --timeout "${1:-30}"; }
# uninst_page_ink PREFIX PAGE SKIN: screenshots of the uninstaller's window
# until every text of PAGE (tests/stock/inklib.sh's checks) shows ink that the
# page drawn off-screen without texts from SKIN (a Windows path) does not;
# pictures and control lists go to PREFIX-PAGE.*. Returns 1 when the page went
# away first (a page the run passes through); fails the test when the texts
# never show.
uninst_page_ink() {
  local base="$1-$2" page="$2" skin="$3" checks ox oy scale
  mapfile -t checks < <(uninst_ink_checks "$page")
  for _ in $(seq 40); do
    uvisible "$page" || return 1
    read -r ox oy < <(UWT origin ZinUninstall)
    udump > "$base.tsv"
    scale=$(( $(awk -F'\t' -v n="$page" '$1 == n { split($6, r, ","); print r[3]; exit }' "$base.tsv") * 100 / 560 ))
    [[ -f $base-blank.png ]] ||
      "${WR[@]}" "$TB/skinshot.exe" "$skin" "$page" "$scale" "$(dos "$base-blank.png")" \
        --layout Layout/Uninstall.xml --blank-texts >/dev/null 2>&1
    /usr/bin/import -window root "$base.png" 2>/dev/null &&
      python3 "$INK" "$base.png" "$base.tsv" --origin "$ox,$oy" --blank "$base-blank.png" "${checks[@]}" \
        > "$base.ink" 2>&1 && return 0
    sleep 0.3
  done
  fail "texts of the uninstaller's $page not drawn: $(grep -v '^ok' "$base.ink" | tr '\n' ' ')"
  return 0
}
