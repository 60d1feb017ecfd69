#!/usr/bin/env bash
# ZelvoService.exe installs, starts, updates, stops and removes itself, also
# while an old service of its name is still stopping or marked for deletion.
source "$ZIN_SOURCE/tests/e2e/lib.sh"
SVC='D:\product\bin\ZelvoService.exe'
NAME=ZelvoSvc
state() { "${WR[@]}" "$TB/svcstate.exe" "$NAME" 2>/dev/null | tr -d '\r'; }
first() { state | head -1; }
run() { "${WR[@]}" "$SVC" "$@" >/dev/null 2>&1; echo $?; }
sc() { "${WR[@]}" cmd /c sc "$@" >/dev/null 2>&1; }
running_count() { "${WR[@]}" "$TB/proccount.exe" ZelvoService.exe >/dev/null 2>&1; echo $?; }
wait_state() {  # wait_state WANT: up to 10 s
  for _ in $(seq 50); do [[ $(first) == "$1" ]] && return 0; sleep 0.2; done
  return 1
}
cleanup() { run --uninstall >/dev/null; }
trap cleanup EXIT
run --uninstall >/dev/null

# Fresh install: an automatic service running this program.
check_eq "$(run --install)" 0 "--install exit code"
s="$(state)"
check_eq "$(head -1 <<<"$s")" RUNNING "state after --install"
check_contains <(echo "$s") "start=2" "automatic start type"
check_contains <(echo "$s") "binary=\"$SVC\"" "binary path, quoted"
check_eq "$(running_count)" 1 "one service process"

# Stopped through the service manager: reports STOPPED and its process ends.
sc stop "$NAME"
wait_state STOPPED || fail "sc stop: state $(first)"
for _ in $(seq 50); do [[ $(running_count) == 0 ]] && break; sleep 0.2; done
check_eq "$(running_count)" 0 "service process ended after stop"

# Already installed: --install updates and starts it (stopped or running).
check_eq "$(run --install)" 0 "--install over a stopped service"
check_eq "$(first)" RUNNING "started again"
check_eq "$(run --install)" 0 "--install over a running service"
check_eq "$(first)" RUNNING "running after the second --install"
check_eq "$(running_count)" 1 "still one service process"

# Marked for deletion while still running (delete without stop): --install stops
# the old one, waits for it to go and creates it anew.
sc delete "$NAME"
check_eq "$(first)" RUNNING "marked for deletion, still running"
check_eq "$(run --install)" 0 "--install while marked for deletion"
check_eq "$(first)" RUNNING "running after re-creation"
sc stop "$NAME"
wait_state STOPPED || fail "re-created service stops: $(first)"
check_eq "$(run --install)" 0 "the re-created service is a normal one"

# As the install script does it: stop and delete asked for (sc returns without
# waiting for the service), then --install at once.
sc stop "$NAME"
sc delete "$NAME"
check_eq "$(run --install)" 0 "--install right after stop and delete"
check_eq "$(first)" RUNNING "running after stop and delete"

# --uninstall stops and removes it; twice is fine.
check_eq "$(run --uninstall)" 0 "--uninstall exit code"
check_eq "$(first)" MISSING "removed"
for _ in $(seq 50); do [[ $(running_count) == 0 ]] && break; sleep 0.2; done
check_eq "$(running_count)" 0 "no service process after --uninstall"
check_eq "$(run --uninstall)" 0 "--uninstall when not installed"

# Started by hand without the service manager, or with an unknown switch.
check_eq "$(run --bogus)" 1 "unknown switch"
[[ $(run) != 0 ]] || fail "run outside the service manager must fail"
finish
