// Tells the top-level windows of every process running IMAGE that the
// session ends, as the system does at log-off: WM_QUERYENDSESSION, then
// WM_ENDSESSION with TRUE (each answered before the next is sent).
//   endsession.exe IMAGE
// Exit code 0 when at least one window was told, 1 when none was found.
#include <windows.h>
#include <tlhelp32.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::set<DWORD> ProcessesNamed(const wchar_t* image) {
  std::set<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W pe = {sizeof pe};
  for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe))
    if (lstrcmpiW(pe.szExeFile, image) == 0) ids.insert(pe.th32ProcessID);
  CloseHandle(snap);
  return ids;
}

struct Found {
  std::set<DWORD> ids;
  std::vector<HWND> windows;
};

BOOL CALLBACK Collect(HWND wnd, LPARAM param) {
  auto* f = reinterpret_cast<Found*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (f->ids.count(pid)) f->windows.push_back(wnd);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  Found f;
  f.ids = ProcessesNamed(argv[1]);
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&f));
  if (f.windows.empty()) return 1;
  for (HWND w : f.windows) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000, &answer);
  }
  for (HWND w : f.windows) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 180000, &answer);
  }
  return 0;
}
