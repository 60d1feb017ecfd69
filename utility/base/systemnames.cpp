#include "systemnames.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "win32util.h"

namespace zin {

bool ExistingSpecialFolder(int csidl, std::wstring& folder) {
  wchar_t buf[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathW(nullptr, buf, csidl & ~CSIDL_FLAG_CREATE, FALSE)) return false;
  folder = buf;
  return true;
}

std::wstring ShellUniqueName(const std::wstring& path) {
  using MakeUniqueFn = BOOL(WINAPI*)(LPWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
  wchar_t buf[MAX_PATH + 1] = {};
  // The shell writes at most MAX_PATH units; a longer input has no answer. For
  // a path that exists it tries "path (N)" names in a 260-unit buffer and never
  // stops when they do not fit: such a path needs room for " (" ten digits ")".
  constexpr size_t kNumberRoom = 13;
  if (path.size() < MAX_PATH &&
      (path.size() + kNumberRoom < MAX_PATH || !::PathFileExistsW(path.c_str()))) {
    HMODULE shell = ::GetModuleHandleW(L"shell32.dll");
    auto make = GetProc<MakeUniqueFn>(shell, MAKEINTRESOURCEA(75));
    if (!make || !make(buf, path.c_str(), nullptr, nullptr)) buf[0] = L'\0';
  }
  buf[MAX_PATH] = L'\0';
  return buf;
}

TempPathAnswer ScriptTempPath() {
  wchar_t buf[MAX_PATH + 1] = {};
  if (::GetTempPathW(MAX_PATH, buf) == 0) return {TempPathAnswer::kTempPathFailed, buf};
  TempPathAnswer::Stage stage = TempPathAnswer::kFound;
  if (!::SHGetSpecialFolderPathW(nullptr, buf, CSIDL_LOCAL_APPDATA, FALSE))
    stage = TempPathAnswer::kLocalAppDataFailed;
  buf[MAX_PATH] = L'\0';
  return {stage, buf};
}

bool NewTempFileName(const std::wstring& folder, const std::wstring& prefix, std::wstring& name) {
  wchar_t buf[MAX_PATH] = {};
  // The new name (folder, '\', three prefix units, four hex digits, ".tmp")
  // must fit the 260-unit buffer.
  if (folder.size() > MAX_PATH - 14 ||
      ::GetTempFileNameW(folder.c_str(), prefix.c_str(), 0, buf) == 0) {
    return false;
  }
  name = buf;
  return true;
}

std::wstring ModuleFileName(const wchar_t* module_name) {
  HMODULE module = module_name ? ::GetModuleHandleW(module_name) : nullptr;
  wchar_t buf[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(module, buf, MAX_PATH);
  if (n >= MAX_PATH) buf[MAX_PATH - 1] = L'\0';
  return buf;
}

}  // namespace zin
