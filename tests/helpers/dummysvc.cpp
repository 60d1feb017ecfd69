// A dummy service program for tests, registered with the service manager:
//   dummysvc.exe [--delay MS] [--pending] [--mark FILE]
// Reports START_PENDING (wait hint 200 ms) for MS milliseconds, then RUNNING
// until it is asked to stop. --pending stays START_PENDING (still accepting
// stop). --mark appends "start" and "stop" lines to FILE.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

SERVICE_STATUS_HANDLE g_handle = nullptr;
SERVICE_STATUS g_status = {};
HANDLE g_stop = nullptr;
int g_delay_ms = 0;
bool g_pending = false;
std::wstring g_mark;

void Mark(const char* what) {
  if (g_mark.empty()) return;
  if (FILE* f = _wfopen(g_mark.c_str(), L"ab")) {
    fprintf(f, "%s %lu\n", what, GetCurrentProcessId());
    fclose(f);
  }
}

void Report(DWORD state, DWORD hint) {
  g_status.dwCurrentState = state;
  g_status.dwWaitHint = hint;
  if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING) ++g_status.dwCheckPoint;
  else g_status.dwCheckPoint = 0;
  SetServiceStatus(g_handle, &g_status);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    Report(SERVICE_STOP_PENDING, 1000);
    SetEvent(g_stop);
  } else if (control == SERVICE_CONTROL_INTERROGATE) {
    SetServiceStatus(g_handle, &g_status);
  }
  return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  g_handle = RegisterServiceCtrlHandlerExW(L"", Handler, nullptr);
  if (!g_handle) return;
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
  Mark("start");
  ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(g_delay_ms);
  bool stopped = false;
  while (g_pending || GetTickCount64() < until) {
    Report(SERVICE_START_PENDING, 200);
    if (WaitForSingleObject(g_stop, 100) == WAIT_OBJECT_0) {
      stopped = true;
      break;
    }
  }
  if (!stopped) {
    Report(SERVICE_RUNNING, 0);
    WaitForSingleObject(g_stop, INFINITE);
  }
  Mark("stop");
  Report(SERVICE_STOPPED, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    std::wstring s = argv[i];
    auto next = [&]() { return i + 1 < argc ? std::wstring(argv[++i]) : std::wstring(); };
    if (s == L"--delay") g_delay_ms = _wtoi(next().c_str());
    else if (s == L"--pending") g_pending = true;
    else if (s == L"--mark") g_mark = next();
  }
  g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  wchar_t name[] = L"";
  SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
