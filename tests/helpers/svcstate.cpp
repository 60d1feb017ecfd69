// Prints the state of a service through the service manager API:
//   svcstate.exe NAME     -> "RUNNING", "STOPPED", ..., or "MISSING"; also its start type
// Exit code 0 when the service exists.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!scm) return 3;
  SC_HANDLE svc = OpenServiceW(scm, argv[1], SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG);
  if (!svc) {
    printf("MISSING\n");
    CloseServiceHandle(scm);
    return 1;
  }
  SERVICE_STATUS st = {};
  QueryServiceStatus(svc, &st);
  const char* names[] = {"?", "STOPPED", "START_PENDING", "STOP_PENDING", "RUNNING",
                         "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};
  printf("%s\n", st.dwCurrentState <= 7 ? names[st.dwCurrentState] : "?");
  BYTE buf[8192];
  DWORD need = 0;
  if (QueryServiceConfigW(svc, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf), sizeof buf, &need)) {
    auto* cfg = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf);
    printf("start=%lu\n", cfg->dwStartType);
    printf("binary=%ls\n", cfg->lpBinaryPathName);
  }
  CloseServiceHandle(svc);
  CloseServiceHandle(scm);
  return 0;
}
