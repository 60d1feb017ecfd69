// The registration order of the host API and its registration.
#include <cstring>

#include "hostapi.h"

const char* const kHostApiOrder[] = {
    "Lua_UnCompress7z",        "Lua_RegSvr32",         "Lua_RegistDll",
    "Lua_RegQuery",            "Lua_RegAdd",           "Lua_RegDel",
    "Lua_CreateShortcut",      "Lua_CreateDirectory",  "Lua_CopyFile",
    "Lua_MoveFile",            "Lua_RenameFile",       "Lua_DeleteFile",
    "Lua_DeleteFileEx",        "Lua_Exec",             "Lua_ExplorerExec",
    "Lua_TaskKill",            "Lua_SCM",              "Lua_RegVarByCSIDL",
    "Lua_ExtractResource",     "Lua_GetOSVersion",     "Lua_Logout",
    "Lua_MsgBox",              "Lua_DelFileRecursive", "Lua_DelFileRecursiveEx",
    "Lua_DeleteFileAfterReboot", "Lua_IsWow64",        "Lua_GetProcessId",
    "Lua_ExitWindows",         "Lua_GetModuleFileName", "Lua_GetCommandLineArgv",
    "Lua_EnablePrivilege",     "Lua_GetTempFileName",  "Lua_GetTempPath",
    "Lua_ExpandEnv",           "Lua_GetImagePathByPid", "Lua_GetDriverInstallPath",
    "Lua_KillAllTaskByName",   "Lua_PathFileExists",   "Lua_PathYetAnotherMakeUniqueName",
    "Lua_ShellExec",           "Lua_HttpPost",
    // Added to the original set: undo steps of an install.
    "Lua_AddUndoStep",
};
const int kHostApiCount = sizeof(kHostApiOrder) / sizeof(kHostApiOrder[0]);

const HostFunction* const kHostGroups[] = {kLogApi,    kFilesApi,  kRegistryApi, kShellApi,
                                           kProcessApi, kSystemApi, kHttpApi,    kExtractApi};
const int kHostGroupCount = sizeof(kHostGroups) / sizeof(kHostGroups[0]);

const HostFunction* const kExtensionGroups[] = {kInstallApi};
const int kExtensionGroupCount = sizeof(kExtensionGroups) / sizeof(kExtensionGroups[0]);

void RegisterExtensions(lua_State* L) {
  for (const HostFunction* g : kExtensionGroups)
    for (const HostFunction* f = g; f->name; ++f)
      if (!FindHostFunction(f->name)) lua_register(L, f->name, f->fn);
}

// The match is case-sensitive and the first hit wins, so a name present in two groups resolves to
// the group listed earlier in kHostGroups. The inner loop stops at a null name; a table without
// that closing entry would be read past its end.
lua_CFunction FindHostFunction(const char* name) {
  for (const HostFunction* g : kHostGroups)
    for (const HostFunction* f = g; f->name; ++f)
      if (std::strcmp(f->name, name) == 0) return f->fn;
  return nullptr;
}

// A name that no group provides does not stop the loop: it goes into the returned list and the
// later names are still bound. An empty result means every name was found.
std::vector<std::string> RegisterHostApi(lua_State* L, const char* const* order, int count) {
  std::vector<std::string> missing;
  for (int i = 0; i < count; ++i) {
    if (lua_CFunction fn = FindHostFunction(order[i]))
      lua_register(L, order[i], fn);
    else
      missing.push_back(order[i]);
  }
  return missing;
}
