// The native-call bridge: DllManager.Load, module objects with Get and UnLoad,
// native functions, and the lazy DLL loader behind GLibTab.
#pragma once
extern "C" {
#include <lua.h>
}

namespace zin {
namespace bridge {

extern const char kDllManagerMeta[];  // "DllManagerMetaTable"

// Opener of the DllManager module (returns its table holding Load).
int OpenDllManager(lua_State* L);
// __index of GLibTab's metatable: (table, key) -> module object or nil.
int GLibTabIndex(lua_State* L);

}  // namespace bridge
}  // namespace zin
