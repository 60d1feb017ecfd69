/*
 * Starts or stops a service through the service control manager and waits for the result.
 * ServiceCommand opens the service, sends the control only if the current state calls for it, then
 * leaves the waiting to PollServiceState. That loop sleeps and queries until the wanted state or
 * the time limit is reached. Failures are recorded and come back as false.
 */
#include "service.h"

#include <algorithm>

#include "cvybaselog.h"
#include "winhandles.h"

namespace zin {
namespace {

// Fixed: readers of the debug output match this text, misspelling included.
constexpr wchar_t kUnknownError[] = L"Unknow Error in fun:%s\r\n";

void UnknownScmError(const wchar_t* caller) {
  // Taken first and set again below, because writing the debug record may change the thread's last
  // error.
  DWORD err = ::GetLastError();
  DebugRecord(kUnknownError, caller);
  ::SetLastError(err);
  ZIN_ERROR_TRIPLET(L"");
}

// Waits for the wanted state: sleep for the last wait hint, check, query again.
bool PollServiceState(const wchar_t* caller, SC_HANDLE service, DWORD wanted,
                      const std::wstring& name, DWORD limit_ms) {
  SERVICE_STATUS st = {};
  if (!::QueryServiceStatus(service, &st)) {
    UnknownScmError(caller);
    return false;
  }
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    ULONGLONG spent = ::GetTickCount64() - start;
    // The time left caps the sleep: with a limit of 60000 and 59950 spent, a hint of 2000 sleeps
    // 50 ms. The test also keeps the unsigned subtraction from wrapping.
    DWORD left = spent >= limit_ms ? 0 : static_cast<DWORD>(limit_ms - spent);
    DWORD sleep = std::max<DWORD>(st.dwWaitHint, kServicePollMinSleepMs);
    ::Sleep(std::min(sleep, left));
    // Tests the state queried before the sleep, so a service already in the wanted state still
    // costs one sleep, 100 ms for a hint of 0.
    if (st.dwCurrentState == wanted) return true;
    if (!::QueryServiceStatus(service, &st)) {
      UnknownScmError(caller);
      return false;
    }
    // The state is fresh from the query above, so a service that arrives during the last sleep
    // still counts as success.
    if (::GetTickCount64() - start >= limit_ms) {
      if (st.dwCurrentState == wanted) return true;
      DebugRecord(L"Fun:%s, Description:%s did not reach state %u within %u ms!\r\n", caller,
                  name, static_cast<unsigned>(wanted), static_cast<unsigned>(limit_ms));
      return false;
    }
  }
}

}  // namespace

bool ServiceCommand(const wchar_t* caller, const std::wstring& name, const std::wstring& command,
                    DWORD limit_ms) {
  UniqueService scm(::OpenSCManagerW(nullptr, nullptr, GENERIC_EXECUTE));
  if (!scm) {
    ZIN_ERROR_TRIPLET(L"OpenSCManager failed!");
    return false;
  }
  UniqueService service(::OpenServiceW(scm.get(), name.c_str(),
                                       SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS));
  if (!service) {
    if (::GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) return true;
    ZIN_ERROR_TRIPLET(L"OpenService failed!");
    return false;
  }
  SERVICE_STATUS st = {};
  if (!::QueryServiceStatus(service.get(), &st)) {
    ZIN_ERROR_TRIPLET(L"QueryServiceStatus failed!");
    return false;
  }
  if (_wcsicmp(command.c_str(), L"start") == 0) {
    // Only a stopped service is started; one already starting or running goes straight to the
    // wait.
    if (st.dwCurrentState == SERVICE_STOPPED && !::StartServiceW(service.get(), 0, nullptr)) {
      ZIN_ERROR_TRIPLET(L"StartService failed!");
      return false;
    }
    return PollServiceState(caller, service.get(), SERVICE_RUNNING, name, limit_ms);
  }
  if (_wcsicmp(command.c_str(), L"stop") == 0) {
    if (st.dwCurrentState == SERVICE_RUNNING &&
        !::ControlService(service.get(), SERVICE_CONTROL_STOP, &st)) {
      ZIN_ERROR_TRIPLET(L"StopService failed!");
      return false;
    }
    return PollServiceState(caller, service.get(), SERVICE_STOPPED, name, limit_ms);
  }
  UnknownScmError(caller);
  return false;
}

}  // namespace zin
