// Close requests that reach an unattended run from outside: a deployment
// tool's time-out closing the installer's windows (WM_CLOSE, taskkill without
// /F), log-off or shut-down (WM_QUERYENDSESSION), a console control event.
// Each becomes a cancel of the run (unattended.h), which then rolls back.
#pragma once

// Starts the watch: a hidden top-level window on a thread of its own and a
// console control handler. Once per process; false when the window could not
// be made (the run goes on, only a forced end can stop it then).
bool StartCancelWatch();

// The run has settled (installed, or rolled back): an end of session or a
// console close that waits for it lets the process go.
void NoteRunSettled();
