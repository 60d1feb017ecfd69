// Small Win32 helpers: system libraries and their functions, resource bytes,
// the system, Windows and temporary folders. All but the resource bytes are
// inline, so the product's DLLs use them without the installer's libraries.
#pragma once
#include <windows.h>
#include <string>

#include "portable/adminrights.h"

namespace zin {

namespace win32util_detail {
// The folder getters' shape: a length in units without the terminator, 0 on
// failure, the size needed when the buffer is short.
template <class Get>
std::wstring FolderOf(Get get) {
  wchar_t buf[MAX_PATH] = {};
  UINT n = get(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(buf, n);
}
}  // namespace win32util_detail

// The folders below, as the system gives them (the temporary folder keeps its
// trailing separator). Empty when the call fails or the path does not fit in
// MAX_PATH units: callers build paths below them in MAX_PATH buffers.
inline std::wstring SystemFolder() {
  return win32util_detail::FolderOf([](wchar_t* b, UINT n) { return ::GetSystemDirectoryW(b, n); });
}
inline std::wstring WindowsFolder() {
  return win32util_detail::FolderOf([](wchar_t* b, UINT n) { return ::GetWindowsDirectoryW(b, n); });
}
inline std::wstring SystemWow64Folder() {
  return win32util_detail::FolderOf([](wchar_t* b, UINT n) { return ::GetSystemWow64DirectoryW(b, n); });
}
inline std::wstring TempFolder() {
  return win32util_detail::FolderOf([](wchar_t* b, UINT n) { return static_cast<UINT>(::GetTempPathW(n, b)); });
}

// Loads a DLL from the system folder only, never from the application folder
// or the current directory; by its full path where the system-folder search
// flag is unknown (Windows 7 without its loader update).
inline HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE m = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (m || ::GetLastError() != ERROR_INVALID_PARAMETER) return m;
  std::wstring dir = SystemFolder();
  if (dir.empty()) return nullptr;
  std::wstring path = dir + L"\\" + name;
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// A function of a loaded module as its own type; null when the module has none.
// F is the function's pointer type, e.g. decltype(&::GetDpiForMonitor).
template <class F>
F GetProc(HMODULE module, const char* name) {
  if (!module) return nullptr;
  // Through void*: FARPROC's signature is not F's, and the cast is the lookup's contract.
  return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// The bytes of a resource of a loaded module. found is false when the
// resource is missing or cannot be loaded; data is null when it cannot be
// locked. The bytes stay mapped while the module is loaded: nothing to free.
struct ResourceBytes {
  bool found = false;
  const void* data = nullptr;
  DWORD size = 0;
};
ResourceBytes LoadResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type);

// The full form with "." and ".." resolved, and the long form of the part
// that exists, so that short names compare with long ones; a step that
// fails leaves the path as it was.
std::wstring FullLongPath(const std::wstring& path);

// Whether this process's token has the Administrators group enabled (a
// filtered or restricted token holds it for deny only).
AdminMembership CurrentAdminMembership();

}  // namespace zin
