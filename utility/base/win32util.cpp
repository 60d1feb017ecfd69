#include "win32util.h"

namespace zin {
namespace {

// The usual shape of the folder getters: a length in units without the
// terminator, 0 on failure, the needed size when the buffer is short.
template <class Get>
std::wstring FolderOf(Get get) {
  wchar_t buf[MAX_PATH] = {};
  UINT n = get(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(buf, n);
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE m = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (m || ::GetLastError() != ERROR_INVALID_PARAMETER) return m;
  std::wstring dir = SystemFolder();
  if (dir.empty()) return nullptr;
  std::wstring path = dir + L"\\" + name;
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

ResourceBytes LoadResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type) {
  ResourceBytes out;
  HRSRC info = ::FindResourceW(module, name, type);
  HGLOBAL loaded = info ? ::LoadResource(module, info) : nullptr;
  if (!loaded) return out;
  out.found = true;
  out.data = ::LockResource(loaded);
  out.size = ::SizeofResource(module, info);
  return out;
}

std::wstring SystemFolder() {
  return FolderOf([](wchar_t* b, UINT n) { return ::GetSystemDirectoryW(b, n); });
}
std::wstring WindowsFolder() {
  return FolderOf([](wchar_t* b, UINT n) { return ::GetWindowsDirectoryW(b, n); });
}
std::wstring SystemWow64Folder() {
  return FolderOf([](wchar_t* b, UINT n) { return ::GetSystemWow64DirectoryW(b, n); });
}
std::wstring TempFolder() {
  return FolderOf([](wchar_t* b, UINT n) { return static_cast<UINT>(::GetTempPathW(n, b)); });
}

}  // namespace zin
