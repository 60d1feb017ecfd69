#!/usr/bin/env bash
# Installs that end in the middle. An upgrade N -> N+1 and a fresh install
# of N are killed at spread moments (by the lines their journal holds,
# watched from outside); an upgrade fails on a file another program holds.
# After each, what a user runs next (the installer again, or the
# uninstaller) settles what was left first, and the folder then holds one
# version whole: no file of N beside one of N+1, no journal, no moved file.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
source "$ZIN_SOURCE/tests/uninstall/uninst.sh"
source "$ZIN_SOURCE/tests/install/upgrade_lib.sh"
S="$(scratch install_killed)"
LOG="$TEMP_UNIX/Install_$(date +%Y-%m-%d).log"
JOURNAL="$UP_UNIX/Uninst.tx/journal"
zelvo_netsh_standin
trap 'upgrade_clean' EXIT

# Which version the install folder holds whole: N, N+1, none (no file of
# either) or mixed.
version_held() {
  local f n=1 next=1 any=0
  while IFS= read -r f; do
    [[ $f == ./http.cer ]] && continue  # imported, then deleted
    cmp -s "$PAY_N/$f" "$UP_UNIX/$f" || n=0
    [[ -e $UP_UNIX/$f ]] && any=1
  done < <(cd "$PAY_N" && find . -type f)
  while IFS= read -r f; do
    [[ $f == ./http.cer ]] && continue
    cmp -s "$PAY_NEXT/$f" "$UP_UNIX/$f" || next=0
    [[ -e $UP_UNIX/$f ]] && any=1
  done < <(cd "$PAY_NEXT" && find . -type f)
  [[ -e $UP_UNIX/data/added.txt ]] && n=0
  [[ -e $UP_UNIX/data/dropped.txt ]] && next=0
  if ((n)); then echo N; elif ((next)); then echo N+1; elif ((!any)); then echo none; else echo mixed; fi
}

# Whenever the kill came, every file of N is at its path whole, N's or
# N+1's (a program a user starts next runs, the uninstaller among them), and
# so are the data files the uninstaller reads. Not the shell extensions:
# the upgrade unregisters and removes them before the unpack, which then
# writes them as new files (one killed while it is written is partly there).
files_whole() {
  local f
  while IFS= read -r f; do
    [[ $f == ./http.cer || $f == ./IShellExtZelvo64.dll || $f == ./shell/ZelvoShell.dll ]] && continue
    cmp -s "$PAY_N/$f" "$UP_UNIX/$f" || cmp -s "$PAY_NEXT/$f" "$UP_UNIX/$f" 2>/dev/null ||
      fail "$1: $f is neither N's nor N+1's whole"
  done < <(cd "$PAY_N" && find . -type f)
  for f in Uninst.dar0 Uninst.dar1; do [[ -s $UP_UNIX/$f ]] || fail "$1: $f missing"; done
}

# Nothing of a transaction left: no journal, no moved file, no pointer (a
# file the uninstall runs from may wait in Uninst.tx for the next start).
check_settled() {
  [[ ! -e $JOURNAL ]] || fail "$1: journal left"
  [[ ${2:-} == uninstaller || ! -e $UP_UNIX/Uninst.tx ]] || fail "$1: Uninst.tx left"
  [[ -z $(find "$UP_UNIX" -name '~zin*' 2>/dev/null) ]] || fail "$1: a moved file left"
  check_eq "$(reg_value "$RKEY_CU" InstallTransaction)" "" "$1: journal pointer left"
}

# kill_at SETUP LINES ARGS...: runs SETUP silently into the upgrade folder
# and kills it once its journal holds LINES lines (or the run ends first).
# Prints "killed" or "ended".
kill_at() {
  local setup="$1" lines="$2" pid i
  shift 2
  "${WR[@]}" "$setup" "/path:$UP_DIR" /InstallSlience true "$@" >/dev/null 2>&1 &
  pid=$!
  for i in $(seq 3000); do
    kill -0 "$pid" 2>/dev/null || break
    if [[ -f $JOURNAL ]] && (($(tr -cd '\n' < "$JOURNAL" | wc -c) >= lines)); then
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      echo killed
      return
    fi
    sleep 0.02
  done
  wait "$pid" 2>/dev/null
  echo ended
}

# A run that was killed leaves its journal: the next run settles it, logs so,
# and leaves one version whole.
n=0
case_() {
  local what="$1" first="$2" lines="$3" next="$4" how
  n=$((n + 1))
  if [[ $first == upgrade ]]; then
    install_n_running "$what"
    "${WR[@]}" "$TB/uidriver.exe" close ZelvoMainWindow >/dev/null 2>&1
    main_ended "$what"
    how="$(kill_at "$SETUP_NEXT" "$lines" /sUpdate)"
  else
    upgrade_clean
    how="$(kill_at "$SETUP_N" "$lines")"
  fi
  if [[ $how == killed ]]; then
    [[ -f $JOURNAL ]] || fail "$what: killed, and no journal left"
    [[ $first == upgrade ]] && files_whole "$what"
  fi
  : > "$LOG" 2>/dev/null
  case "$next" in
    installer)
      # Bounded: a run that fails shows a box nobody answers here.
      timeout -s KILL 240 "${WR[@]}" "$SETUP_NEXT" "/path:$UP_DIR" /InstallSlience true
      check_eq "$?" 0 "$what: exit code of the next run"
      check_eq "$(version_held)" N+1 "$what: after the next install"
      if [[ $how == killed ]]; then
        check_contains "$LOG" "install journal left by an ended run found" "$what: the journal found"
        grep -Eq "rolled back|commit finished" "$LOG" || fail "$what: no line of how it was settled"
      fi
      installrec="$UP_UNIX/Uninst.rec"
      check_contains "$installrec" "F n" "$what: record written"
      check_not_contains "$installrec" "dropped.txt" "$what: record names only N+1's files"
      ;;
    uninstaller)
      # What the kill left is an upgrade of an installed N (its uninstaller
      # is there): the uninstall settles it, then removes the product.
      timeout -s KILL 240 "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/urc$n")" "$UP_DIR\\Uninstall.exe" /S
      check_eq "$(tr -d '\r\n' < "$S/urc$n" 2>/dev/null)" 0 "$what: uninstaller exit code"
      check_eq "$(version_held)" none "$what: after the uninstall"
      for k in "$RKEY_LM" "$UKEY"; do ! reg_key_exists "$k" || fail "$what: key $k left"; done
      ;;
  esac
  check_settled "$what" "$next"
  echo "$what: $how"
}

# The journal of an upgrade holds 3 lines of its own, then about one line a
# payload entry (17), the data files (2) and the registry steps (about 40).
case_ "upgrade killed early" upgrade 4 installer
case_ "upgrade killed in the files" upgrade 10 uninstaller
case_ "upgrade killed after the files" upgrade 22 installer
case_ "upgrade killed in the registry steps" upgrade 40 uninstaller
case_ "fresh install killed in the files" fresh 8 installer
case_ "fresh install killed after the files" fresh 24 installer

# An upgrade that fails on a file another program holds (no sharing): the
# unpack failure message, and N as it was, its values and its record.
install_n_running "held file"
"${WR[@]}" "$TB/uidriver.exe" close ZelvoMainWindow >/dev/null 2>&1
main_ended "held file"
cp "$UP_UNIX/Uninst.rec" "$S/record.n"
"${WR[@]}" "$TB/dummy.exe" --hold "$UP_DIR\\udp_qm.dll" --share r --window ZinHoldKilled >/dev/null 2>&1 &
hold_pid=$!
"${WR[@]}" "$TB/uidriver.exe" wait ZinHoldKilled --timeout 30 >/dev/null 2>&1 || fail "holder did not start"
box="$S/box-held"
"${WR[@]}" "$SETUP_NEXT" /sUpdate &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box 'Zelvo 看图 - 安装' --from "$(basename "$SETUP_NEXT")" --timeout 90 \
  --press OK --out "$(dos "$box")"
check_eq "$?" 0 "held file: failure message shown"
wait "$pid"
"${WR[@]}" "$TB/uidriver.exe" close ZinHoldKilled >/dev/null 2>&1
wait "$hold_pid" 2>/dev/null
held="$(version_held)"
check_eq "$held" N "held file: N whole after the failed upgrade"
if [[ $held != N ]]; then
  (cd "$UP_UNIX" && find . -type f | sort | while IFS= read -r f; do
     cmp -s "$PAY_N/$f" "$f" || echo "not N's: $f"; done)
  grep -aE 'transaction|rollback|journal|failed' "$LOG" | tail -20
fi
check_eq "$(reg_value "$UKEY" DisplayVersion)" "REG_SZ 2.0.0.16" "held file: N's uninstall entry"
cmp -s "$UP_UNIX/Uninst.rec" "$S/record.n" || fail "held file: N's record changed"
check_settled "held file"
check_uninstall_leaves_nothing
finish
