// Starting programs by their full path: directly, or through the desktop
// shell process.
#pragma once
#include <windows.h>

#include <string>

namespace zin {

// Starts the Windows folder's explorer.exe with the command line
//   explorer.exe "program" "parameters"
// in the calling thread's ANSI code page, shown normally. Returns what
// WinExec would: greater than 31 on success, an error code otherwise.
UINT LaunchViaExplorer(const std::wstring& program, const std::wstring& parameters);

// WinExec with the program file given apart from the command line, so the
// first word of the line is never looked up on the search path. Returns
// greater than 31 on success, an error code otherwise.
UINT ExecWithApplication(const std::wstring& application, const std::string& ansi_line, UINT show);

// The system folder's path of a bare program name (no folder) found there,
// so that a file of that name beside the installer or in the current
// directory is never started instead; any other name unchanged.
std::wstring SystemProgramPath(const std::wstring& file);

}  // namespace zin
