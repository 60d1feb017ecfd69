// Internals of the process group shared with tests.
#pragma once
#include <windows.h>

#include <string>

namespace zin {
namespace host {

// Total time Lua_SCM waits for a service to reach the wanted state.
constexpr DWORD kServicePollLimitMs = 60000;
// Shortest sleep between two status queries (a wait hint of 0 never spins).
constexpr DWORD kServicePollMinSleepMs = 100;

// The body of Lua_SCM: command "start" or "stop" (any letter case) on the
// named service, waiting at most limit_ms for the wanted state.
bool ServiceCommand(const std::wstring& name, const std::wstring& command,
                    DWORD limit_ms = kServicePollLimitMs);

}  // namespace host
}  // namespace zin
