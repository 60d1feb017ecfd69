// Small Win32 helpers: system libraries and their functions, resource bytes,
// the system, Windows and temporary folders.
#pragma once
#include <windows.h>
#include <string>

namespace zin {

// Loads a DLL from the system folder only, never from the application folder
// or the current directory; by its full path where the system-folder search
// flag is unknown (Windows 7 without its loader update).
HMODULE LoadSystemLibrary(const wchar_t* name);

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

// The folders below without a trailing separator except the temporary one,
// which keeps GetTempPath's. Empty when the call fails or the path does not fit
// in MAX_PATH units (every caller builds paths below it in MAX_PATH buffers).
std::wstring SystemFolder();
std::wstring WindowsFolder();
std::wstring SystemWow64Folder();
std::wstring TempFolder();

}  // namespace zin
