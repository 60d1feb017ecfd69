/*
 * Looks up and ends processes and turns device paths into drive paths. An object works on the
 * snapshot taken when it was built, so processes started later are not found. Its device map is
 * filled on the first path conversion and then reused. The static methods need no caller's object;
 * ImagePathOfProcess builds a temporary one for its conversion.
 */
#include "zinprocesstoolhelp.h"

#include <psapi.h>

#include <vector>

#include "cvybaselog.h"

namespace zin {

namespace {

struct CloseRequest {
  DWORD pid;
};

BOOL CALLBACK PostCloseToWindow(HWND hwnd, LPARAM lp) {
  const CloseRequest* req = reinterpret_cast<const CloseRequest*>(lp);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(hwnd, &owner);
  if (owner == req->pid) {
    ::PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  // TRUE keeps the enumeration going, since a process can own several top-level windows.
  return TRUE;
}

}  // namespace

ProcessToolHelp::ProcessToolHelp()
    : snapshot_(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)) {}

bool ProcessToolHelp::AdjustPrivilege(const wchar_t* name, bool enable) {
  UniqueHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.put())) {
    ZIN_ERROR_TRIPLET(L"OpenProcessToken failed!");
    return false;
  }
  TOKEN_PRIVILEGES tp = {};
  tp.PrivilegeCount = 1;
  if (!::LookupPrivilegeValueW(nullptr, name ? name : L"", &tp.Privileges[0].Luid)) {
    ZIN_ERROR_TRIPLET(L"LookupPrivilegeValue failed!");
    return false;
  }
  tp.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  if (!::AdjustTokenPrivileges(token.get(), FALSE, &tp, sizeof(tp), nullptr, nullptr)) {
    ZIN_ERROR_TRIPLET(L"AdjustTokenPrivileges failed!");
    return false;
  }
  // ERROR_NOT_ALL_ASSIGNED still counts as success.
  return true;
}

void ProcessToolHelp::ForEachProcess(const std::function<bool(const PROCESSENTRY32W&)>& fn) {
  // A failed snapshot leaves the handle empty, so fn is never called and FindProcessByName answers
  // kNoProcess.
  if (!snapshot_) return;
  PROCESSENTRY32W pe = {};
  // Process32FirstW fails unless dwSize is set beforehand.
  pe.dwSize = sizeof(pe);
  for (BOOL more = ::Process32FirstW(snapshot_.get(), &pe); more;
       more = ::Process32NextW(snapshot_.get(), &pe)) {
    if (pe.th32ProcessID == 0) continue;
    if (!fn(pe)) return;
  }
}

DWORD ProcessToolHelp::FindProcessByName(const std::wstring& name) {
  DWORD found = kNoProcess;
  // No program has an empty name; a snapshot entry of a process that is just
  // starting may, and must never be taken for a missing name argument.
  if (name.empty()) return found;
  ForEachProcess([&](const PROCESSENTRY32W& pe) {
    if (::lstrcmpiW(pe.szExeFile, name.c_str()) != 0) return true;
    found = pe.th32ProcessID;
    return false;
  });
  return found;
}

bool ProcessToolHelp::EndProcessById(DWORD id) {
  if (id == 0) return true;
  CloseRequest req{id};
  ::EnumWindows(PostCloseToWindow, reinterpret_cast<LPARAM>(&req));
  // The debug privilege lets OpenProcess reach processes of other accounts. Its result is ignored
  // because many processes open without it.
  AdjustPrivilege(L"SeDebugPrivilege", true);
  UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
  // OpenProcess gives ERROR_INVALID_PARAMETER for an id that no longer exists, which counts as
  // ended; other errors, such as access denied, give false.
  if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  // The process has three seconds to act on the close messages before it is terminated. The second
  // wait is needed because TerminateProcess only starts the end, so the call can take about six
  // seconds.
  if (::WaitForSingleObject(process.get(), 3000) != WAIT_OBJECT_0)
    ::TerminateProcess(process.get(), 0);
  return ::WaitForSingleObject(process.get(), 3000) == WAIT_OBJECT_0;
}

bool ProcessToolHelp::BuildDeviceMap() {
  DWORD need = ::GetLogicalDriveStringsW(0, nullptr);
  if (need == 0) {
    ZIN_ERROR_TRIPLET(L"GetLogicalDriveStrings failed");
    return false;
  }
  std::vector<wchar_t> list(need + 1, L'\0');
  DWORD got = ::GetLogicalDriveStringsW(need + 1, list.data());
  // A result above the buffer size means that drives were added between the two calls.
  if (got == 0 || got > need + 1) {
    ZIN_ERROR_TRIPLET(L"GetLogicalDriveStrings failed");
    return false;
  }
  for (const wchar_t* root = list.data(); *root; root += wcslen(root) + 1) {
    // QueryDosDeviceW takes the drive without its backslash, so "C:\" is cut to "C:".
    std::wstring drive(root, wcsnlen(root, 2));
    wchar_t device[MAX_PATH] = {};
    if (::QueryDosDeviceW(drive.c_str(), device, MAX_PATH) == 0) continue;
    devices_[device] = drive;
  }
  return true;
}

bool ProcessToolHelp::ImagePathOfProcess(DWORD pid, std::wstring& path) {
  UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
  if (!process) return false;
  wchar_t image[MAX_PATH] = {};
  if (::K32GetProcessImageFileNameW(process.get(), image, MAX_PATH) == 0) return false;
  process.reset();
  // A static method has no device map, so this object supplies one. path is written only after the
  // conversion succeeds.
  ProcessToolHelp tool;
  std::wstring device_path = image;
  if (!tool.DevicePathToDosPath(device_path)) return false;
  path = device_path;
  return true;
}

bool ProcessToolHelp::DevicePathToDosPath(std::wstring& path) {
  if (devices_.empty() && !BuildDeviceMap()) return false;
  size_t third = std::wstring::npos;
  // The device name ends before the third backslash: in "\Device\HarddiskVolume3\App\a.exe" that
  // is index 23, so with that volume mapped to C: the result is "C:\App\a.exe".
  for (size_t i = 0, seen = 0; i < path.size(); ++i) {
    if (path[i] == L'\\' && ++seen == 3) {
      third = i;
      break;
    }
  }
  std::wstring prefix = third == std::wstring::npos ? std::wstring() : path.substr(0, third);
  const std::wstring drive = devices_[prefix];  // unknown prefixes map to the empty text
  // A path with fewer than three backslashes stays as it is. The loop below must not run with an
  // empty prefix: it would match at every position without moving on and never end.
  if (prefix.empty()) return true;
  std::wstring out;
  size_t from = 0;
  for (size_t at; (at = path.find(prefix, from)) != std::wstring::npos; from = at + prefix.size()) {
    out.append(path, from, at - from);
    out += drive;
  }
  out.append(path, from, std::wstring::npos);
  path.swap(out);
  return true;
}

}  // namespace zin
