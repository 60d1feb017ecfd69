#include "installundo.h"

#include <windows.h>

#include <vector>

#include "cvybaselog.h"
#include "portable/undosteps.h"
#include "strconv.h"
#include "winhandles.h"

namespace zin {

namespace {

std::wstring TxFolder(const std::wstring& install_folder) { return install_folder + L"\\Uninst.tx"; }
std::wstring StepFile(const std::wstring& install_folder) { return TxFolder(install_folder) + L"\\undo"; }

std::u16string ToU16(const std::wstring& w) { return std::u16string(w.begin(), w.end()); }
std::wstring ToW(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

bool IsLinkOrFile(const std::wstring& path) {
  DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (!(a & FILE_ATTRIBUTE_DIRECTORY) || (a & FILE_ATTRIBUTE_REPARSE_POINT));
}

}  // namespace

bool AddUndoStep(const std::wstring& install_folder, const std::wstring& program, const std::wstring& params,
                 std::string* why) {
  if (install_folder.empty()) {
    *why = "no install folder";
    return false;
  }
  std::u16string line;
  if (!UndoStepLine(UndoStep{ToU16(program), ToU16(params)}, &line, why)) return false;
  const std::wstring tx = TxFolder(install_folder);
  if (IsLinkOrFile(tx)) {
    *why = "Uninst.tx is a file or a link";
    return false;
  }
  ::CreateDirectoryW(tx.c_str(), nullptr);
  UniqueFile f(::CreateFileW(StepFile(install_folder).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!f) {
    *why = "the step file cannot be opened (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  const std::string bytes = WideToUtf8(ToW(line));
  DWORD wrote = 0;
  if (!::WriteFile(f.get(), bytes.data(), DWORD(bytes.size()), &wrote, nullptr) || wrote != bytes.size() ||
      !::FlushFileBuffers(f.get())) {
    *why = "the step cannot be written (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  ZIN_LOG("undo step kept: \"{}\" {}", WideToUtf8(program), WideToUtf8(params));
  return true;
}

int RunUndoSteps(const std::wstring& install_folder) {
  const std::wstring file = StepFile(install_folder);
  UniqueFile f(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!f) return 0;
  LARGE_INTEGER size = {};
  if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart > (1 << 20)) {
    ZIN_LOG("undo steps of \"{}\" not run: the step file cannot be read", WideToUtf8(install_folder));
    return 0;
  }
  std::string bytes(size_t(size.QuadPart), '\0');
  DWORD got = 0;
  if (!bytes.empty() && (!::ReadFile(f.get(), &bytes[0], DWORD(bytes.size()), &got, nullptr) || got != bytes.size())) {
    ZIN_LOG("undo steps of \"{}\" not run: the step file cannot be read", WideToUtf8(install_folder));
    return 0;
  }
  f.reset();
  size_t skipped = 0;
  const std::vector<UndoStep> steps = ParseUndoSteps(ToU16(Utf8ToWide(bytes)), &skipped);
  if (skipped) ZIN_LOG("undo steps: {} unreadable line(s) left out", skipped);
  int run = 0;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const std::wstring program = ToW(it->program), params = ToW(it->params);
    std::wstring cmd = L"\"" + program + L"\"" + (params.empty() ? L"" : L" " + params);
    STARTUPINFOW si = {sizeof si};
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessW(program.c_str(), &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &si, &pi)) {
      ZIN_LOG("undo step \"{}\" {} not started: error {}", WideToUtf8(program), WideToUtf8(params),
              ::GetLastError());
      continue;
    }
    UniqueHandle thread(pi.hThread), process(pi.hProcess);
    DWORD code = 0;
    if (::WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0) {
      ZIN_LOG("undo step \"{}\" {} still running after two minutes: left running", WideToUtf8(program),
              WideToUtf8(params));
    } else {
      ::GetExitCodeProcess(process.get(), &code);
      ZIN_LOG("undo step \"{}\" {} ran: exit code {}", WideToUtf8(program), WideToUtf8(params), code);
    }
    ++run;
  }
  ::DeleteFileW(file.c_str());
  return run;
}

void DropUndoSteps(const std::wstring& install_folder) {
  if (install_folder.empty()) return;
  if (::DeleteFileW(StepFile(install_folder).c_str())) ::RemoveDirectoryW(TxFolder(install_folder).c_str());
}

}  // namespace zin
