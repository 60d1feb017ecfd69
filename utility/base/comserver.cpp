/*
 * Loads a COM server into this process, calls its registration or unregistration entry under OLE
 * and reduces the outcome to three results. The inner block sets the order of cleanup, and the
 * loader's error is carried past it.
 */
#include "comserver.h"

#include "win32util.h"
#include "winhandles.h"

namespace zin {

ServerCall CallServerRegistration(const std::wstring& path, bool install) {
  DWORD load_error = 0;
  ServerCall result = ServerCall::kNotLoaded;
  {
    UniqueLibrary dll;  // freed after OLE is uninitialised
    auto ole = InitOle();
    wchar_t full[MAX_PATH];
    DWORD n = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    if (n > 0 && n < MAX_PATH)
      dll.reset(::LoadLibraryExW(full, nullptr,
                                 LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!dll) {
      // Saved at once, before the block's end runs the OLE cleanup.
      load_error = ::GetLastError();
    } else {
      using Entry = HRESULT(STDAPICALLTYPE*)();
      Entry entry = GetProc<Entry>(dll.get(), install ? "DllRegisterServer" : "DllUnregisterServer");
      result = entry && SUCCEEDED(entry()) ? ServerCall::kDone : ServerCall::kFailed;
    }
  }
  // OLE's uninitialisation may have changed it.
  if (result == ServerCall::kNotLoaded) ::SetLastError(load_error);
  return result;
}

}  // namespace zin
