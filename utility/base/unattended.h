// The unattended option: message boxes are answered with their default button
// (their text goes to the log), and a run that ends before the installation
// completed exits with 1. Without the option boxes show and every end is 0.
#pragma once
#include <windows.h>

#include <string>

namespace zin {

void SetUnattended(bool on);
bool IsUnattended();

// The installation has completed: later ends of the run exit with 0.
void MarkInstallCompleted();
bool InstallCompleted();
// 1 for an unattended run that has not completed, otherwise 0.
UINT RunExitCode();

// MessageBoxW, or in an unattended run the box's default button without
// showing it.
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

}  // namespace zin
