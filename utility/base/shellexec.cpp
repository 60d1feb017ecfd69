/*
 * Starts programs directly with CreateProcessW or through the shell, and works out the paths and
 * folders such starts need. LaunchViaExplorer builds a command line and passes it in ANSI form to
 * ExecWithApplication, which widens it again, starts the process and returns a WinExec style code.
 * The ShellExecute wrappers return a bool instead, and only ShellExecuteHidden can wait for the
 * process to end.
 */
#include "shellexec.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <vector>

#include "strconv.h"
#include "win32util.h"
#include "winhandles.h"

namespace zin {

UINT ExecWithApplication(const std::wstring& application, const std::string& ansi_line, UINT show) {
  // The same text WinExec would hand on after its ANSI conversion.
  std::wstring line = AnsiToWide(ansi_line);
  // CreateProcessW may modify the command line in place, so it gets a writable, zero-terminated
  // copy.
  std::vector<wchar_t> buf(line.begin(), line.end());
  buf.push_back(L'\0');
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessW(application.c_str(), buf.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &si, &pi)) {
    DWORD err = ::GetLastError();
    // Keeps failures below the success range: error 2 is returned as 2, while 740 would look like
    // success and becomes ERROR_BAD_FORMAT (11).
    return err < 32 ? static_cast<UINT>(err) : ERROR_BAD_FORMAT;
  }
  // Nothing waits for the program: both handles only have to be closed.
  UniqueHandle thread(pi.hThread), process(pi.hProcess);
  return 33;
}

UINT LaunchViaExplorer(const std::wstring& program, const std::wstring& parameters) {
  // Empty parameters still leave a pair of quotes at the end of the line.
  std::wstring line = L"explorer.exe \"" + program + L"\" \"" + parameters + L"\"";
  // explorer.exe from the Windows folder, never from the search path.
  std::wstring windir = WindowsFolder();
  if (windir.empty()) return ERROR_PATH_NOT_FOUND;
  std::wstring explorer = windir + L"\\explorer.exe";
  return ExecWithApplication(explorer, WideToAnsi(line), SW_SHOWNORMAL);
}

std::wstring SystemProgramPath(const std::wstring& file) {
  if (file.empty() || file.find_first_of(L"\\/:") != std::wstring::npos) return file;
  std::wstring sysdir = SystemFolder();
  if (sysdir.empty()) return file;
  wchar_t found[MAX_PATH] = {};
  // The extension is added only to a name without one. A result of MAX_PATH or more is the size
  // needed, with no usable path in the buffer, so the name is returned unchanged.
  DWORD len = ::SearchPathW(sysdir.c_str(), file.c_str(), L".exe", MAX_PATH, found, nullptr);
  if (len == 0 || len >= MAX_PATH) return file;
  return found;
}

std::wstring ProgramFolder(const std::wstring& program) {
  wchar_t folder[MAX_PATH] = {};
  lstrcpynW(folder, program.c_str(), MAX_PATH);
  ::PathRemoveFileSpecW(folder);
  return folder;
}

bool ShellExecuteHidden(const wchar_t* verb, const std::wstring& file, const std::wstring& parameters,
                        const wchar_t* folder, bool wait) {
  SHELLEXECUTEINFOW sei = {};
  sei.cbSize = sizeof(sei);
  // SEE_MASK_NOCLOSEPROCESS makes the shell hand back the process handle, which the wait needs and
  // this function must close. It can be null even on success, hence the test before waiting.
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = verb;
  sei.lpFile = file.c_str();
  sei.lpParameters = parameters.c_str();
  sei.lpDirectory = folder;
  sei.nShow = SW_HIDE;
  bool ok = ::ShellExecuteExW(&sei) != FALSE;
  UniqueHandle process(sei.hProcess);
  if (wait && process) ::WaitForSingleObject(process.get(), INFINITE);
  return ok;
}

bool ShellExecuteShown(const std::wstring& verb, const std::wstring& file,
                       const std::wstring& parameters, const std::wstring& folder) {
  HINSTANCE r = ::ShellExecuteW(nullptr, verb.c_str(), file.c_str(), parameters.c_str(),
                                folder.c_str(), SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(r) > 32;
}

void PostToWindowOfClass(const std::wstring& window_class, UINT msg, WPARAM wp, LPARAM lp) {
  // Posted, not sent: the call returns without waiting for the window to handle the message.
  if (HWND wnd = ::FindWindowW(window_class.c_str(), nullptr)) ::PostMessageW(wnd, msg, wp, lp);
}

}  // namespace zin
