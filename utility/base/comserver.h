// A COM server's own registration entry, called in this process.
#pragma once
#include <windows.h>

#include <string>

namespace zin {

enum class ServerCall {
  kNotLoaded,  // the library could not be loaded
  kFailed,     // no such entry, or it returned a failure
  kDone,
};

// Loads the server by its full path, its dependencies from its own folder and
// the system folder only (never the installer's folder or the current
// directory), and calls DllRegisterServer (install) or DllUnregisterServer
// under OLE. On kNotLoaded the thread's last error is the loader's, for the
// caller's record.
ServerCall CallServerRegistration(const std::wstring& path, bool install);

}  // namespace zin
