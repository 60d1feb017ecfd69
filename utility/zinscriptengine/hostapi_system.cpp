// Host API group: system queries, message box and shutdown.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <string>

#include "fixeddrives.h"
#include "hostapi.h"
#include "hostargs.h"
#include "unattended.h"
#include "win32util.h"
#include "winhandles.h"
#include "zinprocesstoolhelp.h"

namespace zin {
namespace host {
namespace {

int Lua_GetOSVersion(lua_State* L) {
  // The low byte of the low word is the major version alone: a low word of 0x0106 means 6.1 and
  // gives 6.
  return NumberResult(L, LOBYTE(LOWORD(::GetVersion())));
}

int Lua_IsWow64(lua_State* L) {
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  BOOL wow64 = FALSE;
  HMODULE kernel = ::GetModuleHandleW(L"kernel32");
  // The function is looked up at run time because old systems do not export it. Without it, or
  // when the call fails, the answer is false.
  auto fn = zin::GetProc<IsWow64Fn>(kernel, "IsWow64Process");
  if (fn && !fn(::GetCurrentProcess(), &wow64)) wow64 = FALSE;
  return BoolResult(L, wow64 != FALSE);
}

int Lua_MsgBox(lua_State* L) {
  std::wstring text, caption;
  UINT style = MB_OK;
  // Arguments are read only when there are one to three of them. Otherwise the box has empty text,
  // an empty caption and an OK button.
  const int n = lua_gettop(L);
  if (n >= 1 && n <= 3) text = TextArg(L, 1);
  if (n == 2 || n == 3) caption = TextArg(L, 2);
  if (n == 3) style = UIntArg(L, 3);
  return NumberResult(L, zin::ShowMessageBox(nullptr, text, caption, style));
}

int Lua_GetCommandLineArgv(lua_State* L) {
  int count = 0;
  // The pointer array and its strings share one allocated block, so a single owner covers both.
  // Each word is copied into Lua before the owner goes out of scope.
  zin::UniqueLocal owner(::CommandLineToArgvW(::GetCommandLineW(), &count));
  LPWSTR* words = static_cast<LPWSTR*>(owner.get());
  if (!words || count < 1) return 0;
  lua_createtable(L, count, 0);
  for (int i = 0; i < count; ++i) {
    PushText(L, words[i]);
    // Lua arrays start at 1, so words[0] lands at index 1.
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int Lua_GetDriverInstallPath(lua_State* L) { return TextResult(L, zin::DriverInstallFolder()); }

int Lua_ExitWindows(lua_State* L) {
  // ExitWindowsEx needs this privilege for a shutdown or restart, so it is enabled first. A
  // failure here is not tested.
  ProcessToolHelp::AdjustPrivilege(L"SeShutdownPrivilege", true);
  // A missing argument reads as 0, which is EWX_LOGOFF.
  const UINT flags = static_cast<UINT>(IntArg(L, 1));
  const DWORD reason = static_cast<DWORD>(IntArg(L, 2));
  return BoolResult(L, ::ExitWindowsEx(flags, reason) != FALSE);
}

}  // namespace
}  // namespace host
}  // namespace zin

const HostFunction kSystemApi[] = {
    {"Lua_GetOSVersion", zin::host::Lua_GetOSVersion},
    {"Lua_MsgBox", zin::host::Lua_MsgBox},
    {"Lua_IsWow64", zin::host::Lua_IsWow64},
    {"Lua_ExitWindows", zin::host::Lua_ExitWindows},
    {"Lua_GetCommandLineArgv", zin::host::Lua_GetCommandLineArgv},
    {"Lua_GetDriverInstallPath", zin::host::Lua_GetDriverInstallPath},
    {nullptr, nullptr}};
