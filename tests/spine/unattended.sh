#!/usr/bin/env bash
# The unattended option: every box (the script's, the host's, the script error
# box) is answered with its default button and its text logged; a run that ends
# before the installation completed exits with the code of its failure (1603
# when it has none of its own). Without the option the boxes show and the exit
# code stays 0. Also the free-space check of a silent run.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch spine_unattended)"
EXE="$TB/spine/fx_unattended.exe"
export ZIN_UA_MUTEX="Global\\ZinUnattended-$$"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/Install_$(date +%Y-%m-%d).log"
BIG=1152921504606846976   # 2^60 bytes: no disk has them
events() { grep -E '^(BeforeInit|BeforeInstall|OnInstall|BeforeComplete|AfterComplete)$' "$1" | tr '\n' ' ' | sed 's/ $//'; }
ALL='BeforeInit BeforeInstall OnInstall BeforeComplete AfterComplete'

# Runs the fixture with the environment pairs before "--" and the arguments
# after it; nobody answers a box, so a box that shows ends the run at the
# bound. Sets RC and the record file R, and LOGPART (the log lines of the run).
n=0
run() {
  local envs=()
  while [[ $1 != -- ]]; do envs+=("$1"); shift; done
  shift
  n=$((n + 1)); R="$S/ev$n"
  local before; before="$(wc -l 2>/dev/null < "$LOG" || echo 0)"
  # runrc keeps the whole exit code (the process's own status has 8 bits).
  rm -f "$R.rc"
  env "${envs[@]}" ZIN_UA_OUT="$(dos "$R")" timeout -k 5 60 "${WR[@]}" "$TB/runrc.exe" "$(dos "$R.rc")" "$(dos "$EXE")" "$@"
  RC="$(tr -d '\r\n' < "$R.rc" 2>/dev/null || echo none)"
  touch "$R"
  tail -n +"$((before + 1))" "$LOG" 2>/dev/null > "$S/log$n"
  LOGPART="$S/log$n"
}

# case_ WHAT RC EVENTS [ENV...] -- [ARGS...]: one unattended silent run with
# each spelling of the switches ($R and $LOGPART are those of the last).
case_() {
  local what="$1" rc="$2" want="$3"; shift 3
  local style
  for style in "/InstallSlience true /InstallUnattended true" "/S"; do
    # shellcheck disable=SC2086
    run "$@" $style
    check_eq "$RC" "$rc" "$what ($style): exit code"
    check_eq "$(events "$R")" "$want" "$what ($style): events"
  done
}
case_ "complete run" 0 "$ALL" --
# The unattended option alone is a silent run too; so is a line with a quoted
# path between the options, as every CreateProcess caller writes it.
run -- /InstallUnattended true
check_eq "$RC/$(events "$R")" "0/$ALL" "the unattended option alone"
run -- /InstallSlience true "/path:C:\My Apps\Zelvo" /InstallUnattended true
check_eq "$RC/$(events "$R")" "0/$ALL" "a quoted path between the options"
case_ "script box, default OK" 0 "$ALL" ZIN_UA_BOXTYPE=33 --
check_contains "$R" "answer=1" "OK/Cancel box answered OK"
check_contains "$LOGPART" '"ZinUnattended" answered 1: 继续安装吗？ unattended question' "box text in the log"
case_ "script box, second button default" 0 "$ALL" ZIN_UA_BOXTYPE=$((0x4 | 0x100)) --
check_contains "$R" "answer=7" "Yes/No box with the second default answered No"
case_ "script error" 1603 "BeforeInit BeforeInstall OnInstall" ZIN_UA_ERROR=OnInstall --
check_contains "$LOGPART" ':-( 杯具，脚本执行时发生错误' "error box title in the log"
check_contains "$LOGPART" 'boom in OnInstall' "error text in the log"
case_ "script ends itself before completion" 1603 "BeforeInit BeforeInstall OnInstall" ZIN_UA_EXIT=OnInstall --
case_ "script ends itself in BeforeInit" 1603 "BeforeInit" ZIN_UA_EXIT=BeforeInit --
case_ "script ends itself once AfterComplete is reached" 0 "$ALL" ZIN_UA_EXIT=AfterComplete --
case_ "script error once AfterComplete is reached" 0 "$ALL" ZIN_UA_ERROR=AfterComplete --
# A file that cannot be deleted: the retry box is answered Abort, which ends the run.
held="$S/held.txt"; echo x > "$held"
"${WR[@]}" "$TB/dummy.exe" --hold "$(dos "$held")" --share r --window ZinUaHold >/dev/null 2>&1 &
holder=$!
"${WR[@]}" "$TB/uidriver.exe" wait ZinUaHold --timeout 30 >/dev/null 2>&1 || fail "holder did not start"
case_ "delete box of a held file" 32 "BeforeInit BeforeInstall OnInstall" ZIN_UA_DELETE="$(dos "$held")" --
check_contains "$LOGPART" '"提示" answered 3: 无法删除' "delete box answered Abort in the log"
"${WR[@]}" "$TB/uidriver.exe" close ZinUaHold >/dev/null 2>&1
wait "$holder" 2>/dev/null
case_ "not enough free space" 112 "BeforeInit" ZIN_UA_NEED=$BIG --
check_contains "$LOGPART" "not enough free space on C: for $BIG bytes" "free-space log line"
check_contains "$LOGPART" '"提示" answered 1: 磁盘剩余可用空间不足,安装程序需要' "free-space box in the log"

# The value true in any case turns the option on; another value does not.
run ZIN_UA_NEED=$BIG -- /InstallSlience true /InstallUnattended TRUE
check_eq "$RC" 112 "the value TRUE"
ZIN_UA_NEED=$BIG ZIN_UA_OUT="$(dos "$S/space_ev")" "${WR[@]}" "$EXE" /InstallSlience true /InstallUnattended yes &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box "提示" --from fx_unattended.exe --timeout 30 --press OK --out "$(dos "$S/space")"
check_eq "$?" 0 "without the option the free-space box shows"
wait "$pid"
check_eq "$?" 0 "exit code without the option"
check_eq "$(cat "$S/space")" "磁盘剩余可用空间不足,安装程序需要1099511627776.00MB的空间来完成安装！" "free-space box text"
check_eq "$(events "$S/space_ev")" "BeforeInit" "a silent run without room stops before BeforeInstall"

# Without the option a script error still shows its box and exits 0.
ZIN_UA_ERROR=OnInstall ZIN_UA_OUT="$(dos "$S/plain")" "${WR[@]}" "$EXE" /InstallSlience true &
pid=$!
"${WR[@]}" "$TB/uidriver.exe" box ':-( 杯具，脚本执行时发生错误' --from fx_unattended.exe --timeout 30 --press OK >/dev/null
check_eq "$?" 0 "error box shown without the option"
wait "$pid"
check_eq "$?" 0 "exit code without the option"

# A run that the single-instance rule refuses has not installed.
rm -f "$S/release"
ZIN_UA_HOLD="$(dos "$S/release")" ZIN_UA_OUT="$(dos "$S/first")" "${WR[@]}" "$EXE" /InstallSlience true &
first=$!
for _ in $(seq 200); do grep -q OnInstall "$S/first" 2>/dev/null && break; sleep 0.05; done
grep -q OnInstall "$S/first" 2>/dev/null || fail "first installer did not reach OnInstall"
for style in "/InstallUnattended true" "/S" "/S /InstallUnattended True"; do
  # shellcheck disable=SC2086
  run -- $style
  check_eq "$RC" 1618 "refused second installer ($style)"
  check_eq "$(events "$R")" "" "refused second installer ran no event ($style)"
done
run --
check_eq "$RC" 0 "refused second installer without the option"
check_eq "$(events "$R")" "" "refused second installer ran no event (without the option)"
touch "$S/release"
wait "$first"

# /LOG=: the run's lines also go to that file (appended to); a file that
# cannot be opened ends the run before any event, with a line on stderr.
LOGCOPY="$S/copy.log"; echo "earlier line" > "$LOGCOPY"
run -- /S "/LOG=$(dos "$LOGCOPY")"
check_eq "$RC/$(events "$R")" "0/$ALL" "a run with a log copy"
check_eq "$(head -1 "$LOGCOPY")" "earlier line" "the log copy is appended to"
grep -q '\[info\].*log copy: ' "$LOGCOPY" || fail "no log lines in the log copy"
mkdir -p "$S/adir"
for bad in "$S/missing/run.log" "$S/adir"; do
  run -- /S "/LOG=$(dos "$bad")"
  check_eq "$RC/$(events "$R")" "1603/" "log copy $bad: exit code and events"
  # In the run's language: the default's (zh-CN), or the one /Lang: forces.
  ZIN_UA_OUT="$(dos "$S/bad.ev")" timeout -k 5 60 "${WR[@]}" "$EXE" /S "/LOG=$(dos "$bad")" 2>"$S/bad.err"
  check_contains "$S/bad.err" "安装程序无法打开日志文件“$(dos "$bad")”" "log copy $bad: the reason on stderr"
  # The log line is fixed, whatever the language.
  check_contains "$LOG" "Setup cannot open the log file \"$(dos "$bad")\"" "log copy $bad: the log line"
  ZIN_UA_OUT="$(dos "$S/bad.ev")" timeout -k 5 60 "${WR[@]}" "$EXE" /S /Lang:en-US "/LOG=$(dos "$bad")" 2>"$S/bad.err"
  check_contains "$S/bad.err" "Setup cannot open the log file \"$(dos "$bad")\"" "log copy $bad: the reason on stderr in en-US"
done
# /?: the switches on the console in the run's language, exit 0, nothing run.
for c in "zh-CN||/D=路径|/LOG=文件" "en-US|/Lang:en-US|/D=path|/LOG=file"; do
  IFS='|' read -r tag opt d log <<<"$c"
  rm -f "$S/help.ev"
  # shellcheck disable=SC2086
  ZIN_UA_OUT="$(dos "$S/help.ev")" timeout -k 5 60 "${WR[@]}" "$EXE" '/?' $opt > "$S/help-$tag.txt"
  check_eq "$?" 0 "/? exit code ($tag)"
  check_contains "$S/help-$tag.txt" "$d" "/? lists /D= ($tag)"
  check_contains "$S/help-$tag.txt" "$log" "/? lists /LOG= ($tag)"
  [[ ! -s $S/help.ev ]] || fail "/? ran an event ($tag)"
done

# No install chunk: the run ends before anything is installed.
ZIN_UA_OUT="$(dos "$S/noinst")" timeout -k 5 60 "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/noinst.rc")" \
  "$(dos "$TB/spine/fx_noinstall.exe")" /InstallSlience true /InstallUnattended true
check_eq "$(tr -d '\r\n' < "$S/noinst.rc")" 1603 "no install chunk"
finish
