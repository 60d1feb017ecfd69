// The unattended option: message boxes are answered with their default button
// (their text goes to the log), and the run ends with a code of the table in
// exitcodes.h. Without the option boxes show and every end is 0.
#pragma once
#include <windows.h>

#include <string>

#include "exitcodes.h"

namespace zin {

void SetUnattended(bool on);
bool IsUnattended();

// The installation has completed: later ends of the run exit with 0 (or
// kExitRebootNeeded).
void MarkInstallCompleted();
bool InstallCompleted();

// Why the run is failing: the first code noted wins over later ones (a full
// disk stays the reason when the script then gives up). 0 is ignored.
void NoteRunFailure(unsigned code);
// A failed write or delete, by its Win32 error (exitcodes.h).
void NoteWriteError(unsigned long error);
// A file of the product is replaced or removed at the next restart.
void NoteRebootNeeded();
unsigned NotedFailure();

// The run was asked from outside to stop (a closed window, log-off, a
// console event): before the installation has completed, it notes
// kExitCancelled and the writes of the install fail from then on
// (ERROR_CANCELLED), so the run rolls back. from: what asked, for the log.
void RequestCancel(const char* from);
bool CancelRequested();

// The exit code of an unattended run: kExitDone or kExitRebootNeeded once
// completed, otherwise the noted failure or kExitFailed. 0 without the option.
UINT RunExitCode();

// MessageBoxW, or in an unattended run the box's default button without
// showing it.
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

}  // namespace zin
