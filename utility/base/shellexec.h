// Starting programs by their full path: directly, through the shell or
// through the desktop shell process; asking a window to close.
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

// The folder part of a program's path (its first MAX_PATH - 1 units), the
// working folder the shell starts it in.
std::wstring ProgramFolder(const std::wstring& program);

// ShellExecuteEx hidden, with no error box (failures show in the result
// only); verb and folder may be null. With wait, returns once the started
// process, if the shell gives one, has ended.
bool ShellExecuteHidden(const wchar_t* verb, const std::wstring& file, const std::wstring& parameters,
                        const wchar_t* folder, bool wait);

// ShellExecute shown normally; true when the shell reports success.
bool ShellExecuteShown(const std::wstring& verb, const std::wstring& file,
                       const std::wstring& parameters, const std::wstring& folder);

// Posts a message to the first top-level window of a class, if there is one.
void PostToWindowOfClass(const std::wstring& window_class, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace zin
