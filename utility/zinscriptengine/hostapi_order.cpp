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
};
const int kHostApiCount = sizeof(kHostApiOrder) / sizeof(kHostApiOrder[0]);
