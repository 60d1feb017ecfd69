// Host API group: shortcuts, COM registration and the installer's own resources.
#include <windows.h>
#include <ole2.h>
#include <shlwapi.h>

#include <string>

#include "comserver.h"
#include "cvybaselog.h"
#include "hostapi.h"
#include "hostargs.h"
#include "hostrecords.h"
#include "installtx.h"
#include "portable/regdata.h"
#include "resourcefile.h"
#include "shortcut.h"
#include "strconv.h"
#include "win32util.h"
#include "winhandles.h"

namespace {

using namespace zin::host;
using zin::U16;
using zin::W;

int Lua_CreateShortcut(lua_State* L) {
  std::wstring target = TextArg(L, 1);
  std::wstring link_path = PathArg(L, 2);
  // The URL test sees the target as passed, so percent signs in a URL are not treated as
  // environment variables. Only a file target is expanded, further down.
  if (::PathIsURLW(target.c_str()))
    return BoolResult(L, zin::CreateInternetShortcut(target, link_path));
  // Arguments and description only when four values were passed.
  zin::ShellLinkTexts texts;
  // With exactly three arguments the third is ignored. To set just one of the two texts, a script
  // passes four arguments with nil for the other.
  if (lua_gettop(L) >= 4) {
    if (!lua_isnil(L, 3)) texts.arguments = TextArg(L, 3);
    if (!lua_isnil(L, 4)) texts.description = TextArg(L, 4);
  }
  return BoolResult(L, zin::CreateShellLink(ExpandPath(target), texts, link_path));
}

int Lua_RegSvr32(lua_State* L) {
  std::wstring path = PathArg(L, 1);
  if (!::PathFileExistsW(path.c_str())) {
    return FailResult(L, zin::rec::kNotExists, L"Lua_RegSvr32", path);
  }
  // A missing or nil flag reads as false, so a call with only the path unregisters the server.
  const bool install = FlagArg(L, 2);
  // Unregistering runs the server's code; one reached through a link in the
  // install folder is not the product's.
  if (!install && zin::host::RefusedThroughLink(L, L"Lua_RegSvr32", path, true)) {
    return BoolResult(L, false);
  }
  zin::ServerCall call = zin::CallServerRegistration(path, install);
  // Only a server that could not be loaded is recorded here. Any other outcome except kDone gives
  // false without a record from this function.
  if (call == zin::ServerCall::kNotLoaded) {
    zin::DebugRecord(zin::rec::kLoadLibraryFailed, L"Lua_RegSvr32", path);
    ZIN_ERROR_TRIPLET(L"");
    return BoolResult(L, false);
  }
  return BoolResult(L, call == zin::ServerCall::kDone);
}

int Lua_RegistDll(lua_State* L) {
  auto ole = zin::InitOle();
  std::wstring path = PathArg(L, 1);
  if (!::PathFileExistsW(path.c_str())) {
    return FailResult(L, zin::rec::kNotExists, L"Lua_RegistDll", path);
  }
  std::wstring options = TextArg(L, 2);
  // The link test applies only when the options ask for unregistering; a registration skips it.
  if (zin::RegistrationUnregisters(U16(options)) &&
      zin::host::RefusedThroughLink(L, L"Lua_RegistDll", path, true)) {
    return BoolResult(L, false);
  }
  // regsvr32 by its full path in the system folder; a 32-bit process under
  // file-system redirection gets the folder the redirection maps.
  std::wstring sys = zin::SystemFolder();
  // Starting at 0 sends an empty system folder into the same failure branch as a failed launch.
  UINT started = 0;
  if (!sys.empty()) {
    std::wstring program = sys + L"\\regsvr32.exe";
    std::wstring cmd = W(zin::RegistrationCommandLine(U16(program), U16(options), U16(path)));
    // WinExec has no wide form, so the command line has to be converted to the ANSI code page.
    std::string ansi = zin::WideToMulti(cmd.data(), cmd.size(), CP_ACP);
    started = ::WinExec(ansi.c_str(), SW_HIDE);
  }
  // WinExec does not wait for the program to end, so true means that regsvr32 was started, not
  // that the registration succeeded.
  if (started <= 32) return FailResult(L, L"reg failed!!! %d", static_cast<int>(::GetLastError()));
  return BoolResult(L, true);
}

int Lua_ExtractResource(lua_State* L) {
  std::wstring out = PathArg(L, 3);
  std::wstring type = TextArg(L, 1);
  HMODULE self = ::GetModuleHandleW(nullptr);
  zin::ResourceBytes res;
  if (IsNumberArg(L, 2)) {
    WORD id = static_cast<WORD>(UIntArg(L, 2) & 0xFFFF);
    res = zin::LoadResourceBytes(self, MAKEINTRESOURCEW(id), type.c_str());
  } else {
    std::wstring name = TextArg(L, 2);
    res = zin::LoadResourceBytes(self, name.c_str(), type.c_str());
  }
  if (!res.found) return FailResult(L, zin::rec::kLoadResourceFailed, L"Lua_ExtractResource");
  if (RefusedDestination(L, L"Lua_ExtractResource", out)) return BoolResult(L, false);
  // Inside the install transaction the file is journaled and a file there
  // moved aside first.
  zin::tx::StagedFile staged;
  DWORD error = 0;
  if (!staged.Prepare(out, res.size, &error)) {
    ZIN_LOG("{} not written: the file there cannot be moved aside (error {})", zin::WideToUtf8(out), error);
    return FailResult(L, zin::rec::kCreateFileFailed, L"Lua_ExtractResource", out);
  }
  zin::ResourceWrite w = zin::WriteResourceFile(staged.Target(), type, res.data, res.size);
  if (!staged.Finish(w == zin::ResourceWrite::kWritten) && w == zin::ResourceWrite::kWritten)
    w = zin::ResourceWrite::kNotWritten;
  switch (w) {
    case zin::ResourceWrite::kWritten:
      return BoolResult(L, true);
    case zin::ResourceWrite::kNotCreated:
      return FailResult(L, zin::rec::kCreateFileFailed, L"Lua_ExtractResource", out);
    case zin::ResourceWrite::kNotWritten:
      break;
  }
  return FailResult(L, zin::rec::kWriteFileFailed, L"Lua_ExtractResource", out);
}

}  // namespace

const HostFunction kShellApi[] = {
    {"Lua_CreateShortcut", Lua_CreateShortcut},
    {"Lua_RegSvr32", Lua_RegSvr32},
    {"Lua_RegistDll", Lua_RegistDll},
    {"Lua_ExtractResource", Lua_ExtractResource},
    {nullptr, nullptr},
};
