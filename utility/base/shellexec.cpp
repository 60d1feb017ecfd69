#include "shellexec.h"

#include <vector>

#include "strconv.h"
#include "win32util.h"
#include "winhandles.h"

namespace zin {

UINT ExecWithApplication(const std::wstring& application, const std::string& ansi_line, UINT show) {
  // The same text WinExec would hand on after its ANSI conversion.
  std::wstring line = AnsiToWide(ansi_line);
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
    return err < 32 ? static_cast<UINT>(err) : ERROR_BAD_FORMAT;
  }
  // Nothing waits for the program: both handles only have to be closed.
  UniqueHandle thread(pi.hThread), process(pi.hProcess);
  return 33;
}

UINT LaunchViaExplorer(const std::wstring& program, const std::wstring& parameters) {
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
  DWORD len = ::SearchPathW(sysdir.c_str(), file.c_str(), L".exe", MAX_PATH, found, nullptr);
  if (len == 0 || len >= MAX_PATH) return file;
  return found;
}

}  // namespace zin
