/*
 * Deletes a registry key depth first. A recursive call empties and removes a subkey before its
 * parent goes, because the system calls at the end delete only keys without subkeys. The first
 * error stops the walk, and what was deleted up to then stays deleted.
 */
#include "regtree.h"

#include "win32util.h"
#include "winhandles.h"

namespace zin {
namespace {

using RegDeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);

// Resolved once per process; null where the system lacks it.
RegDeleteKeyExFn DeleteKeyEx() {
  static const RegDeleteKeyExFn fn = [] {
    HMODULE advapi = LoadSystemLibrary(L"Advapi32.dll");
    return GetProc<RegDeleteKeyExFn>(advapi, "RegDeleteKeyExW");
  }();
  return fn;
}

}  // namespace

LONG DeleteKeyTree(HKEY parent, const wchar_t* name) {
  const REGSAM view = 0;
  {
    UniqueHKey key;
    LONG r = ::RegOpenKeyExW(parent, name, 0, kScriptKeyAccess | view, key.put());
    if (r != ERROR_SUCCESS) return r;
    for (;;) {
      wchar_t sub[256];
      DWORD len = 256;
      // Index 0 on each pass: the subkey just found there is deleted before the next query, so
      // counting up would skip keys.
      r = ::RegEnumKeyExW(key.get(), 0, sub, &len, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_NO_MORE_ITEMS) break;
      if (r != ERROR_SUCCESS) return r;
      r = DeleteKeyTree(key.get(), sub);
      if (r != ERROR_SUCCESS) return r;
    }
  }
  if (RegDeleteKeyExFn fn = DeleteKeyEx()) return fn(parent, name, view, 0);
  return ::RegDeleteKeyW(parent, name);
}

}  // namespace zin
