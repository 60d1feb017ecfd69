#!/usr/bin/env bash
# OnInstall first stops programs named like an .exe one level below <path>\Tools\
# (exit code 10000); other files, deeper or upper-case extensions are left alone.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
S="$(scratch spine_kill)"
export ZIN_FX_MUTEX="Global\\ZinKill-$$"
R="$WINEPREFIX/drive_c/zt_kill_$$"
mkdir -p "$R/Tools/a" "$R/Tools/b"
cp "$TB/dummy.exe" "$R/Tools/a/zkx$$.exe"
cp "$TB/dummy.exe" "$R/Tools/a/zky$$.dll"
cp "$TB/dummy.exe" "$R/Tools/b/ZKZ$$.EXE"
cp "$TB/dummy.exe" "$R/Tools/zkw$$.exe"
W="C:\\zt_kill_$$"
# Each copy writes its command line to the mark file once it runs, and lives
# longer than any start: the ones the installer must leave alone are ended by
# the test once it has seen them still running.
# One mark file each: appends of programs started at the same moment may land
# on the same offset, and a lost line looked like a program that never ran.
start() { ZIN_DUMMY_MARK="$(dos "$S/started-$1")" "${WR[@]}" "$TB/runrc.exe" "$(dos "$S/$1.rc")" "$2" --sleep 120000 & }
start x1 "$W\\Tools\\a\\zkx$$.exe"
start x2 "$W\\Tools\\a\\zkx$$.exe"
start z "$W\\Tools\\b\\ZKZ$$.EXE"
start w "$W\\Tools\\zkw$$.exe"
wait_for 90 eval '[[ -s $S/started-x1 && -s $S/started-x2 && -s $S/started-z && -s $S/started-w ]]' ||
  fail "the four programs did not start ($(cd "$S" && echo started-*))"
ZIN_FX_OUT="$(dos "$S/ev")" ZIN_FX_PATH="$W" "${WR[@]}" "$TB/spine/fx_events.exe" /InstallSlience true
check_eq "$?" 0 "exit code"
wait_for 30 eval '[[ -s $S/x1.rc && -s $S/x2.rc ]]' || fail "the stopped programs did not end"
[[ -e $S/z.rc ]] && fail "the upper-case extension ended during the install"
[[ -e $S/w.rc ]] && fail "the program directly in Tools ended during the install"
for image in "zkx$$.exe" "ZKZ$$.EXE" "zkw$$.exe"; do
  "${WR[@]}" taskkill /f /im "$image" >/dev/null 2>&1
done
wait
check_eq "$(tr -d '\r\n' < "$S/x1.rc")" 10000 "first x.exe ended with 10000"
check_eq "$(tr -d '\r\n' < "$S/x2.rc")" 10000 "second x.exe ended with 10000"
rm -rf "$R"
finish
