// Starting and stopping a service and waiting for the state asked for.
#pragma once
#include <windows.h>

#include <string>

namespace zin {

// Total time ServiceCommand waits for a service to reach the wanted state.
constexpr DWORD kServicePollLimitMs = 60000;
// Shortest sleep between two status queries (a wait hint of 0 never spins).
constexpr DWORD kServicePollMinSleepMs = 100;

// Command "start" or "stop" (any letter case) on the named service, waiting
// at most limit_ms for the wanted state. A service that does not exist needs
// nothing done (true). Records name the caller, the script function asking.
bool ServiceCommand(const wchar_t* caller, const std::wstring& name, const std::wstring& command,
                    DWORD limit_ms = kServicePollLimitMs);

}  // namespace zin
