// Owning wrappers for the Win32 handles the host uses.
#pragma once
#include <windows.h>
#include <objbase.h>
#include "scope.h"

namespace zin {

struct HandleTraits {  // kernel handles where null means none
  static HANDLE Invalid() { return nullptr; }
  static bool IsInvalid(HANDLE h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct FileHandleTraits {  // CreateFile, snapshots: INVALID_HANDLE_VALUE means none
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsInvalid(HANDLE h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct FindTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsInvalid(HANDLE h) { return h == INVALID_HANDLE_VALUE || h == nullptr; }
  static void Close(HANDLE h) { ::FindClose(h); }
};
struct RegKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static bool IsInvalid(HKEY k) { return k == nullptr; }
  static void Close(HKEY k) { ::RegCloseKey(k); }
};
struct LibraryTraits {
  static HMODULE Invalid() { return nullptr; }
  static bool IsInvalid(HMODULE m) { return m == nullptr; }
  static void Close(HMODULE m) { ::FreeLibrary(m); }
};
struct ServiceTraits {
  static SC_HANDLE Invalid() { return nullptr; }
  static bool IsInvalid(SC_HANDLE s) { return s == nullptr; }
  static void Close(SC_HANDLE s) { ::CloseServiceHandle(s); }
};

using UniqueHandle = Unique<HANDLE, HandleTraits>;
using UniqueFile = Unique<HANDLE, FileHandleTraits>;
using UniqueFind = Unique<HANDLE, FindTraits>;
using UniqueHKey = Unique<HKEY, RegKeyTraits>;
using UniqueLibrary = Unique<HMODULE, LibraryTraits>;
using UniqueService = Unique<SC_HANDLE, ServiceTraits>;

// COM initialisation of the calling thread, undone when the scope ends.
class ComInit {
 public:
  explicit ComInit(DWORD model = COINIT_APARTMENTTHREADED) : hr_(::CoInitializeEx(nullptr, model)) {}
  ~ComInit() { if (SUCCEEDED(hr_)) ::CoUninitialize(); }
  ComInit(const ComInit&) = delete;
  ComInit& operator=(const ComInit&) = delete;
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

// Loads a DLL from the system folder only, never from the application folder
// or the current directory.
inline HMODULE LoadSystemLibrary(const wchar_t* name) {
  return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace zin
