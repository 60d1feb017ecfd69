// The second test product's program, one file for its two roles:
//   PubApp.exe [ARGS]        main program: a window of class PUBAPP_CLASS that
//                            closes on WM_CLOSE
//   PubApp.exe --install     register the automatic service PUBAPP_SERVICE
//                            (this program with --service) and start it
//   PubApp.exe --uninstall   stop and remove that service
//   PubApp.exe --service     run as that service until it is stopped
#include <windows.h>
#include <shellapi.h>

#include <string>

#ifndef PUBAPP_CLASS
#define PUBAPP_CLASS L"QingtianMainWindow"
#endif
#ifndef PUBAPP_SERVICE
#define PUBAPP_SERVICE L"QingtianSvc"
#endif

namespace {

// The service state is shared by two threads: ServiceMain fills it in, and the dispatcher calls
// Handler on another thread.
SERVICE_STATUS_HANDLE g_status_handle = nullptr;
SERVICE_STATUS g_status = {};
HANDLE g_stop = nullptr;

// Stop is accepted only while running, so once STOP_PENDING is reported the service manager sends
// no second stop.
void Report(DWORD state) {
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  SetServiceStatus(g_status_handle, &g_status);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP) {
    // Pending goes out before the event is set. The other way round, ServiceMain could report
    // STOPPED first and this call would then overwrite the final state.
    Report(SERVICE_STOP_PENDING);
    SetEvent(g_stop);
  }
  return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  g_status_handle = RegisterServiceCtrlHandlerExW(PUBAPP_SERVICE, Handler, nullptr);
  if (!g_status_handle) return;
  // The event must exist before RUNNING is reported, because a stop can arrive from then on and
  // Handler signals it.
  g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Report(SERVICE_RUNNING);
  WaitForSingleObject(g_stop, INFINITE);
  Report(SERVICE_STOPPED);
}

int Install() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The quotes keep a path with spaces in one piece: C:\Program Files\PubApp.exe is recorded as
  // "C:\Program Files\PubApp.exe" --service.
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --service";
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!scm) return 2;
  SC_HANDLE svc = CreateServiceW(scm, PUBAPP_SERVICE, PUBAPP_SERVICE, SERVICE_ALL_ACCESS,
                                 SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                 cmd.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!svc && GetLastError() == ERROR_SERVICE_EXISTS) {
    // A newer build replaces the recorded program of the existing service.
    svc = OpenServiceW(scm, PUBAPP_SERVICE, SERVICE_ALL_ACCESS);
    if (svc)
      ChangeServiceConfigW(svc, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, cmd.c_str(),
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  // This value stays if the service could be neither created nor opened.
  int rc = 3;
  if (svc) {
    // The || binds tighter than ?:, so a fresh start and an already running service both give 0,
    // and any other start failure gives 4.
    rc = StartServiceW(svc, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING ? 0 : 4;
    CloseServiceHandle(svc);
  }
  CloseServiceHandle(scm);
  return rc;
}

int Uninstall() {
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!scm) return 2;
  int rc = 0;
  // If the service cannot be opened, rc stays 0, so removing one that is not installed succeeds.
  if (SC_HANDLE svc = OpenServiceW(scm, PUBAPP_SERVICE, SERVICE_ALL_ACCESS)) {
    SERVICE_STATUS st;
    // The result is ignored because this call fails for a service that is already stopped, which
    // must still be deleted.
    ControlService(svc, SERVICE_CONTROL_STOP, &st);
    rc = DeleteService(svc) ? 0 : 3;
    CloseServiceHandle(svc);
  }
  CloseServiceHandle(scm);
  return rc;
}

// WM_CLOSE reaches DefWindowProcW, which destroys the window; the WM_DESTROY that follows ends the
// message loop.
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // The argument is copied because LocalFree releases the whole argv block.
  std::wstring a = argv && argc > 1 ? argv[1] : L"";
  if (argv) LocalFree(argv);
  if (a == L"--install") return Install();
  if (a == L"--uninstall") return Uninstall();
  if (a == L"--service") {
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(PUBAPP_SERVICE), ServiceMain}, {nullptr, nullptr}};
    // This call returns only after the service has stopped, or at once with failure when the
    // service manager did not start the process.
    return StartServiceCtrlDispatcherW(table) ? 0 : 1;
  }
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.lpszClassName = PUBAPP_CLASS;
  RegisterClassW(&wc);
  HWND wnd = CreateWindowW(PUBAPP_CLASS, L"晴天笔记", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           inst, nullptr);
  if (!wnd) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
