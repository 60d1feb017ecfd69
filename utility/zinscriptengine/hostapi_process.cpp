// Host API group: processes and services.
#include <windows.h>
#include <shlwapi.h>

#include "cvybaselog.h"
#include "hostapi.h"
#include "hostargs.h"
#include "hostrecords.h"
#include "installundo.h"
#include "strconv.h"
#include "service.h"
#include "shellexec.h"
#include "zinprocesstoolhelp.h"

namespace zin {
namespace host {

namespace {

// Letter case is ignored. Lua_Exec reports success for these verbs even when the shell call
// reports failure.
bool IsPinVerb(const std::wstring& verb) {
  for (const wchar_t* v : {L"Startpin", L"Startunpin", L"Taskbarpin", L"Taskbarunpin"})
    if (_wcsicmp(verb.c_str(), v) == 0) return true;
  return false;
}

bool IsUnpinVerb(const std::wstring& verb) {
  return _wcsicmp(verb.c_str(), L"Startunpin") == 0 || _wcsicmp(verb.c_str(), L"Taskbarunpin") == 0;
}

int Lua_Exec(lua_State* L) {
  std::wstring program = TextArg(L, 1);
  const std::wstring verb = TextArg(L, 2);
  std::wstring params, dir;
  // A URL skips expansion and the file test, and params and dir stay empty, so argument 3 has no
  // effect for it.
  if (!::PathIsURLW(program.c_str())) {
    program = ExpandPath(program);
    if (!::PathFileExistsW(program.c_str())) {
      // Unpinning a program that is already gone counts as done. With a missing file, "startunpin"
      // gives true and no record, while "open" gives false and a kNotExists record.
      if (IsUnpinVerb(verb)) return BoolResult(L, true);
      return FailResult(L, rec::kNotExists, L"Lua_Exec", program);
    }
    params = TextArg(L, 3);
    dir = ProgramFolder(program);
  }
  // The shell keeps the file in fixed buffers of 260 units: a longer name (a
  // URL here, paths are expanded into 260 units) is never handed to it.
  if (program.size() >= MAX_PATH) return BoolResult(L, false);
  bool ok;
  // Flag 5 is tested before flag 4, so it wins when both are set. The verb reaches the shell only
  // when both are false.
  if (FlagArg(L, 5)) {
    ok = LaunchViaExplorer(program, params) > 31;
  } else if (FlagArg(L, 4)) {
    ok = ShellExecuteHidden(nullptr, program, params, dir.c_str(), true);
  } else {
    ok = ShellExecuteShown(verb, program, params, dir) || IsPinVerb(verb);
  }
  return BoolResult(L, ok);
}

int Lua_ExplorerExec(lua_State* L) {
  const std::wstring program = TextArg(L, 1);
  const std::wstring params = TextArg(L, 2);
  return BoolResult(L, LaunchViaExplorer(program, params) > 31);
}

int Lua_ShellExec(lua_State* L) {
  const std::wstring file = SystemProgramPath(TextArg(L, 1));
  const std::wstring params = TextArg(L, 2);
  if (file.size() >= MAX_PATH) {  // see Lua_Exec
    return BoolResult(L, false);
  }
  return BoolResult(L, ShellExecuteHidden(L"open", file, params, nullptr, false));
}

// Process id of argument idx: a number is the id, a text the executable name.
DWORD ProcessArg(lua_State* L, int idx, ProcessToolHelp& tool) {
  // The numeric test also accepts strings that read as numbers, so "1234" is taken as process id
  // 1234 and not as an executable name.
  if (IsNumberArg(L, idx)) return UIntArg(L, idx);
  return tool.FindProcessByName(TextArg(L, idx));
}

int EndProcessArg(lua_State* L, int idx) {
  ProcessToolHelp tool;
  DWORD id = ProcessArg(L, idx, tool);
  // No matching process is a success, because the wanted state already holds. Otherwise the result
  // is that of ending the process.
  bool ok = id == ProcessToolHelp::kNoProcess || ProcessToolHelp::EndProcessById(id);
  return BoolResult(L, ok);
}

int Lua_TaskKill(lua_State* L) {
  if (!lua_isnoneornil(L, 2)) {
    const std::wstring cls = TextArg(L, 2);
    // Without argument 3 the window is sent a close command. Once argument 3 is given, both
    // parameters come from arguments 4 and 5, where a missing one reads as 0. The message goes out
    // before the process is ended, and its outcome does not affect the returned value.
    UINT msg = WM_SYSCOMMAND;
    WPARAM wp = SC_CLOSE;
    LPARAM lp = 0;
    if (!lua_isnoneornil(L, 3)) {
      msg = UIntArg(L, 3);
      wp = UIntArg(L, 4);
      lp = static_cast<LPARAM>(UIntArg(L, 5));
    }
    PostToWindowOfClass(cls, msg, wp, lp);
  }
  return EndProcessArg(L, 1);
}

int Lua_KillAllTaskByName(lua_State* L) { return EndProcessArg(L, 1); }

// Returns one Lua value per matching process: three matches give three numbers, no match or an
// empty name gives the single number -1. The name is taken from the last argument.
int Lua_GetProcessId(lua_State* L) {
  const std::wstring name = lua_gettop(L) > 0 ? TextArg(L, -1) : std::wstring();
  ProcessToolHelp tool;
  int count = 0;
  if (!name.empty()) tool.ForEachProcess([&](const PROCESSENTRY32W& pe) {
    if (::lstrcmpiW(pe.szExeFile, name.c_str()) != 0) return true;
    // When the stack cannot grow, the callback leaves before pushing, so count stays equal to the
    // number of ids pushed and is valid as the return value.
    if (!lua_checkstack(L, 1)) return false;
    lua_pushnumber(L, static_cast<lua_Number>(pe.th32ProcessID));
    ++count;
    return true;
  });
  if (count == 0) {
    return NumberResult(L, -1);
  }
  return count;
}

int Lua_GetImagePathByPid(lua_State* L) {
  const DWORD pid = lua_gettop(L) > 0 ? static_cast<DWORD>(IntArg(L, -1)) : 0;
  std::wstring path;
  // Returning 0 gives the script no value at all, which reads as nil in an assignment.
  if (!ProcessToolHelp::ImagePathOfProcess(pid, path)) return 0;
  return TextResult(L, path);
}

int Lua_SCM(lua_State* L) {
  const std::wstring name = TextArg(L, 1);
  const std::wstring command = TextArg(L, 2);
  return BoolResult(L, ServiceCommand(L"Lua_SCM", name, command));
}

int Lua_EnablePrivilege(lua_State* L) {
  // Arguments are read from the top of the stack: the last is the flag and the one before it the
  // name. A single argument is therefore taken as the flag, with an empty name.
  const int top = lua_gettop(L);
  const std::wstring name = top >= 2 ? TextArg(L, top - 1) : std::wstring();
  const bool enable = top >= 1 && FlagArg(L, top);
  return BoolResult(L, ProcessToolHelp::AdjustPrivilege(name.c_str(), enable));
}

}  // namespace
// Lua_AddUndoStep(program, params): a program the host runs, newest first,
// when the install is rolled back (the steps of the service and the shell
// registrations). The program by its full path.
int Lua_AddUndoStep(lua_State* L) {
  const std::wstring program = PathArg(L, 1);
  const std::wstring params = TextArg(L, 2);
  std::string why;
  if (!zin::AddUndoStep(InstallFolder(L), program, params, &why))
    return FailResult(L, L"Lua_AddUndoStep %s refused: %s\r\n", program, zin::Utf8ToWide(why));
  return BoolResult(L, true);
}

}  // namespace host
}  // namespace zin

const HostFunction kProcessApi[] = {
    {"Lua_Exec", zin::host::Lua_Exec},
    {"Lua_ExplorerExec", zin::host::Lua_ExplorerExec},
    {"Lua_TaskKill", zin::host::Lua_TaskKill},
    {"Lua_SCM", zin::host::Lua_SCM},
    {"Lua_GetProcessId", zin::host::Lua_GetProcessId},
    {"Lua_EnablePrivilege", zin::host::Lua_EnablePrivilege},
    {"Lua_GetImagePathByPid", zin::host::Lua_GetImagePathByPid},
    {"Lua_KillAllTaskByName", zin::host::Lua_KillAllTaskByName},
    {"Lua_ShellExec", zin::host::Lua_ShellExec},
    {"Lua_AddUndoStep", zin::host::Lua_AddUndoStep},
    {nullptr, nullptr}};
