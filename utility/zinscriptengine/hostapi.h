// The host API groups and native modules registered by the engine.
#pragma once
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

struct HostFunction {
  const char* name;
  lua_CFunction fn;
};

// Each group file ends with its table of Lua_ functions, closed by {nullptr, nullptr}.
extern const HostFunction kLogApi[];       // hostapi_log.cpp
extern const HostFunction kFilesApi[];     // hostapi_files.cpp
extern const HostFunction kRegistryApi[];  // hostapi_registry.cpp
extern const HostFunction kShellApi[];     // hostapi_shell.cpp (shortcuts, registration, resources)
extern const HostFunction kProcessApi[];   // hostapi_process.cpp
extern const HostFunction kSystemApi[];    // hostapi_system.cpp
extern const HostFunction kHttpApi[];      // hostapi_http.cpp
extern const HostFunction kExtractApi[];   // extract7z.cpp
extern const HostFunction kInstallApi[];   // hostapi_install.cpp (the install record)

// Native modules opened as globals in table order (AString, WString, RawBuffer,
// DllManager), closed by {nullptr, nullptr}; nativemodules.cpp.
extern const HostFunction kNativeModules[];
// The lazy loader installed as __index of GLibTab's metatable, or null.
extern const lua_CFunction kGLibTabLoader;

// The registration order of the host API and the groups that implement it
// (hostapi_order.cpp).
extern const char* const kHostApiOrder[];
extern const int kHostApiCount;
extern const HostFunction* const kHostGroups[];
extern const int kHostGroupCount;

// Functions beyond the scripts' fixed set, in groups of their own (the
// install record's); registered after the order, under names it does not
// hold (a name of the order is never replaced).
extern const HostFunction* const kExtensionGroups[];
extern const int kExtensionGroupCount;
void RegisterExtensions(lua_State* L);

// The implementation of a name in the groups, or null.
lua_CFunction FindHostFunction(const char* name);
// Registers order[0..count) as globals of L; gives back the names no group
// implements, which stay unregistered.
std::vector<std::string> RegisterHostApi(lua_State* L, const char* const* order, int count);
