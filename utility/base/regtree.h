// Deleting a registry key with every key below it.
#pragma once
#include <windows.h>

namespace zin {

// The access the script registry functions open keys with:
// KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, no registry-view flag.
constexpr REGSAM kScriptKeyAccess = 0x2001F;

// Deletes parent\name with every key below it; returns the first error.
// Callers refuse the well-known keys (portable/regdata.h) before.
LONG DeleteKeyTree(HKEY parent, const wchar_t* name);

}  // namespace zin
