// ZelvoService.exe: the demo product's Windows service.
//   ZelvoService.exe --install     register (or update) the automatic service "ZelvoSvc", start it
//   ZelvoService.exe --uninstall   stop and remove it
// Started by the service manager it runs as the service and stops on request.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "winhandles.h"

namespace {

constexpr wchar_t kServiceName[] = L"ZelvoSvc";
constexpr wchar_t kDisplayName[] = L"Zelvo 看图服务";
constexpr DWORD kGoneWaitMs = 30000;  // bound for a service still stopping or marked for deletion
constexpr DWORD kStartWaitMs = 30000;

SERVICE_STATUS_HANDLE g_status_handle = nullptr;
SERVICE_STATUS g_status = {};
HANDLE g_stop_event = nullptr;

void Report(DWORD state, DWORD exit_code = NO_ERROR, DWORD wait_hint = 0) {
  static DWORD checkpoint = 1;
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  g_status.dwWin32ExitCode = exit_code;
  g_status.dwWaitHint = wait_hint;
  g_status.dwControlsAccepted = state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
  g_status.dwCheckPoint = (state == SERVICE_RUNNING || state == SERVICE_STOPPED) ? 0 : checkpoint++;
  SetServiceStatus(g_status_handle, &g_status);
}

DWORD WINAPI Control(DWORD control, DWORD, LPVOID, LPVOID) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      Report(SERVICE_STOP_PENDING, NO_ERROR, 3000);
      SetEvent(g_stop_event);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
  }
  return ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  g_status_handle = RegisterServiceCtrlHandlerExW(kServiceName, Control, nullptr);
  if (!g_status_handle) return;
  Report(SERVICE_START_PENDING, NO_ERROR, 3000);
  {
    // The stop event is closed once the request came, before the stopped report.
    zin::UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop) {
      Report(SERVICE_STOPPED, GetLastError());
      return;
    }
    g_stop_event = stop.get();
    Report(SERVICE_RUNNING);
    // The demo service's work: wait for the stop request.
    WaitForSingleObject(stop.get(), INFINITE);
  }
  Report(SERVICE_STOPPED);
}

std::wstring QuotedSelf() {
  wchar_t p[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, p, MAX_PATH);
  return L"\"" + std::wstring(p, n) + L"\"";
}

bool Expired(DWORD end) { return static_cast<LONG>(GetTickCount() - end) > 0; }

bool WaitForState(SC_HANDLE svc, DWORD want, DWORD ms) {
  DWORD end = GetTickCount() + ms;
  SERVICE_STATUS st;
  while (QueryServiceStatus(svc, &st)) {
    if (st.dwCurrentState == want) return true;
    if (Expired(end)) return false;
    Sleep(100);
  }
  return false;
}

// Asks a service that is not stopped to stop and waits a bounded time for it.
bool StopAndWait(SC_HANDLE svc, DWORD ms) {
  SERVICE_STATUS st;
  if (!QueryServiceStatus(svc, &st)) return false;
  if (st.dwCurrentState == SERVICE_STOPPED) return true;
  if (st.dwCurrentState != SERVICE_STOP_PENDING) ControlService(svc, SERVICE_CONTROL_STOP, &st);
  return WaitForState(svc, SERVICE_STOPPED, ms);
}

bool StartAndWait(SC_HANDLE svc) {
  if (!StartServiceW(svc, 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) return false;
  return WaitForState(svc, SERVICE_RUNNING, kStartWaitMs);
}

void SetDescription(SC_HANDLE svc) {
  SERVICE_DESCRIPTIONW desc = {const_cast<wchar_t*>(L"Zelvo 看图的后台服务。")};
  ChangeServiceConfig2W(svc, SERVICE_CONFIG_DESCRIPTION, &desc);
}

// Exit codes: 0 installed and running; 2 no service manager; 3 an existing
// service cannot be updated; 4 an old service did not go away in time; 5 the
// service cannot be created; 6 it does not start.
int Install() {
  zin::UniqueService scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!scm) return 2;
  std::wstring bin = QuotedSelf();
  // A service of our name may be stopping or marked for deletion (the installer
  // asks for both without waiting): stop it if need be, let go of it and wait,
  // within a bound, until the service manager has removed it.
  DWORD end = GetTickCount() + kGoneWaitMs;
  for (;;) {
    {
      zin::UniqueService existing(OpenServiceW(scm.get(), kServiceName, SERVICE_ALL_ACCESS));
      if (existing) {
        if (ChangeServiceConfigW(existing.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                 bin.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, kDisplayName)) {
          // Already installed: updated; restart it so that this program runs.
          SetDescription(existing.get());
          if (!StopAndWait(existing.get(), kGoneWaitMs)) return 3;
          return StartAndWait(existing.get()) ? 0 : 6;
        }
        if (GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) return 3;
        StopAndWait(existing.get(), 0);
      } else if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) {
        zin::UniqueService svc(CreateServiceW(scm.get(), kServiceName, kDisplayName, SERVICE_ALL_ACCESS,
                                              SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                              bin.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
        if (svc) {
          SetDescription(svc.get());
          return StartAndWait(svc.get()) ? 0 : 6;
        }
        DWORD e = GetLastError();
        if (e != ERROR_SERVICE_MARKED_FOR_DELETE && e != ERROR_SERVICE_EXISTS) return 5;
      } else {
        return 3;
      }
    }
    if (Expired(end)) return 4;
    Sleep(100);
  }
}

// Exit codes: 0 removed (or not installed); 2 no service manager; 3 it cannot
// be opened; 4 it cannot be deleted.
int Uninstall() {
  zin::UniqueService scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!scm) return 2;
  zin::UniqueService svc(OpenServiceW(scm.get(), kServiceName, SERVICE_ALL_ACCESS));
  if (!svc) return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? 0 : 3;
  StopAndWait(svc.get(), kGoneWaitMs);
  if (!DeleteService(svc.get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) return 4;
  return 0;
}

std::wstring FirstArgument() {
  int argc = 0;
  zin::UniqueLocal owner(CommandLineToArgvW(GetCommandLineW(), &argc));
  auto argv = static_cast<LPWSTR*>(owner.get());
  return argv && argc > 1 ? argv[1] : L"";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::wstring a = FirstArgument();
  if (a == L"--install") return Install();
  if (a == L"--uninstall") return Uninstall();
  if (!a.empty()) return 1;
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(kServiceName), ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : static_cast<int>(GetLastError());
}
