// Limits the DLL search path to the system folder before any other static
// initialiser runs, so a DLL planted beside the installer is never loaded.
#include <windows.h>

namespace {

__attribute__((constructor(101))) void RestrictDllSearch() {
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  ::SetDllDirectoryW(L"");
}

}  // namespace

// Referenced by the programs so that the linker keeps this object.
extern "C" {
int zin_dll_search_restricted = 1;
}
