#include "deployswitches.h"

#include <windows.h>

#include "appglobals.h"
#include "cvybaselog.h"
#include "strconv.h"
#include "uitexts.h"
#include "unattended.h"
#include "winhandles.h"

namespace {

// The English texts, for a program without tables (help.title, help.text).
const wchar_t kSwitchesTitle[] = L"Setup switches";
const wchar_t kSwitchesText[] =
    L"Setup switches:\r\n"
    L"  /S                  silent and unattended: no window, no question; the exit code tells the result\r\n"
    L"  /D=path             install folder; must be the last switch, the rest of the line, no quotes\r\n"
    L"  /LOG=file           also write the log to this file (UTF-8, created or appended to)\r\n"
    L"  /InstallSlience true       silent install\r\n"
    L"  /InstallUnattended true    silent and unattended, as /S\r\n"
    L"  /InstallListenWnd handle   window told when the installation has finished\r\n"
    L"  /path:folder        install folder (quote it when it holds spaces)\r\n"
    L"  /Lang:xx-YY         the language of the installer's texts (a table it carries: zh-CN, en-US)\r\n"
    L"  /?                  this list\r\n"
    L"Exit codes of unattended runs: 0 done, 3010 done after a restart, 1602 cancelled,\r\n"
    L"1618 another install is running, 112 not enough disk space, 5 access denied,\r\n"
    L"32 a file of the product is held, 1603 any other failure.\r\n";

// A file or pipe the caller redirected the output to, or a console; a
// character device that is no console (NUL) is nobody's screen.
bool WriteHandle(HANDLE h, const std::wstring& text) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  DWORD type = ::GetFileType(h), mode = 0, written = 0;
  if (type == FILE_TYPE_CHAR && ::GetConsoleMode(h, &mode))
    return ::WriteConsoleW(h, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE;
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) return false;
  const std::string bytes = zin::WideToUtf8(text);
  return ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace

bool WantsUnattended(const zin::CommandLineMap& m) {
  return m.Has(kQuietOption) || m.IsValue(kUnattendedOption, u"true");
}

bool WantsSilent(const zin::CommandLineMap& m) {
  return WantsUnattended(m) || m.IsValue(kSilentOption, u"true");
}

bool WriteToConsole(const std::wstring& text, bool error_stream) {
  // Redirected output (a file or a pipe of the caller) first.
  if (WriteHandle(::GetStdHandle(error_stream ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), text)) return true;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  zin::UniqueFile out(::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  bool ok = false;
  if (out) {
    DWORD written = 0;
    ok = ::WriteConsoleW(out.get(), text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE;
  }
  ::FreeConsole();
  return ok;
}

void ShowSwitches() {
  const std::wstring text = zin::UiText("help.text", kSwitchesText);
  if (WriteToConsole(text, false)) return;
  zin::ShowMessageBox(nullptr, text, zin::UiText("help.title", kSwitchesTitle), MB_OK | MB_ICONINFORMATION);
}

bool OpenLogCopy(const zin::CommandLineMap& m, LogCopyFailure* failure) {
  std::u16string file;
  if (!m.Lookup(kLogOption, &file)) return true;
  std::string why;
  if (zin::CVYBaseLog::Instance().AddCopyFile(zin::W(file), &why)) {
    ZIN_LOG("log copy: {}", zin::WideToUtf8(zin::W(file)));
    return true;
  }
  // The log line and the debug record are fixed (support reads them); the user's text follows the language.
  std::wstring line = L"Setup cannot open the log file \"" + zin::W(file) + L"\": " + zin::Utf8ToWide(why) +
                      L". Nothing was installed.";
  ZIN_LOG("{}", zin::WideToUtf8(line));
  zin::DebugRecord(L"%s\r\n", line);
  failure->file = zin::W(file);
  failure->reason = zin::Utf8ToWide(why);
  return false;
}

void ReportLogCopyFailure(const LogCopyFailure& failure) {
  std::wstring text = zin::UiText("installer.log_failed.text",
                                  L"Setup cannot open the log file \"{path}\": {reason}. Nothing was installed.",
                                  {{"path", failure.file}, {"reason", failure.reason}});
  if (!WriteToConsole(text + L"\r\n", true))
    zin::ShowMessageBox(nullptr, text, zin::UiText("installer.log_failed.title", L"Setup"), MB_OK | MB_ICONERROR);
}

bool FolderFromCommandLine(const zin::CommandLineMap& m, std::wstring* folder) {
  std::u16string d;
  if (!m.Lookup(kFolderOption, &d)) return false;
  *folder = zin::W(d);
  return true;
}
