// A dummy process for tests:
//   dummy.exe [--sleep MS] [--exit N] [--window CLASS [--title T]] [--ignore-close]
//             [--hold FILE [--share none|r|rd|rwd]] [--mark FILE] [--startinfo FILE]
//             [--log FILE] [--mutex NAME] [--parent FILE]
// --window creates a top-level window that closes itself on WM_CLOSE unless
// --ignore-close; --hold opens FILE with the given sharing and keeps it open;
// --mark writes the command line to FILE (UTF-8) at start; so does the
// environment variable ZIN_DUMMY_MARK=FILE (for copies started under another
// name). --parent FILE (or the environment variable ZIN_DUMMY_PARENT=FILE)
// appends the image name of the process that started this one ("gone" when
// it has ended). --startinfo appends "show=N cwd=DIR" (the STARTUPINFO show value, or -1
// without STARTF_USESHOWWINDOW, and the current directory) to FILE. --log
// appends "ready" once the window exists, "MSG WPARAM LPARAM" for every
// WM_SYSCOMMAND, WM_CLOSE, WM_QUERYENDSESSION, WM_ENDSESSION and message at
// or above WM_USER the window receives (--mutex holds the named mutex meanwhile),
// and "exit N" when the program ends by itself (never when it is terminated).
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>

namespace {

bool g_ignore_close = false;
FILE* g_log = nullptr;

void Log(const char* fmt, unsigned long a = 0, unsigned long b = 0, unsigned long c = 0) {
  if (!g_log) return;
  fprintf(g_log, fmt, a, b, c);
  fputc('\n', g_log);
  fflush(g_log);
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SYSCOMMAND || m == WM_CLOSE || m == WM_QUERYENDSESSION || m == WM_ENDSESSION ||
      m >= WM_USER)
    Log("%lu %lu %lu", m, static_cast<unsigned long>(w), static_cast<unsigned long>(l));
  if (m >= WM_USER) return 0;
  if (m == WM_CLOSE) {
    if (!g_ignore_close) DestroyWindow(h);
    return 0;
  }
  if (m == WM_TIMER) {
    DestroyWindow(h);
    return 0;
  }
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

void AppendUtf8(const std::wstring& path, const std::wstring& line) {
  if (FILE* f = _wfopen(path.c_str(), L"ab")) {
    int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string u(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, &u[0], n, nullptr, nullptr);
    fprintf(f, "%s\n", u.c_str());
    fclose(f);
  }
}

// The image name of the parent process, "gone" when it is no longer running.
std::wstring ParentName() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return L"gone";
  PROCESSENTRY32W e = {};
  e.dwSize = sizeof(e);
  DWORD self = GetCurrentProcessId(), parent = 0;
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
    if (e.th32ProcessID == self) parent = e.th32ParentProcessID;
  std::wstring name = L"gone";
  e.dwSize = sizeof(e);
  for (BOOL ok = Process32FirstW(snap, &e); ok && parent; ok = Process32NextW(snap, &e))
    if (e.th32ProcessID == parent) name = e.szExeFile;
  CloseHandle(snap);
  return name;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int sleep_ms = -1, exit_code = 0;
  std::wstring cls, title = L"dummy", hold, share = L"none", mark, startinfo, log, mutex, parent;
  for (int i = 1; i < argc; ++i) {
    std::wstring s = argv[i];
    auto next = [&]() { return i + 1 < argc ? std::wstring(argv[++i]) : std::wstring(); };
    if (s == L"--sleep") sleep_ms = _wtoi(next().c_str());
    else if (s == L"--exit") exit_code = _wtoi(next().c_str());
    else if (s == L"--window") cls = next();
    else if (s == L"--title") title = next();
    else if (s == L"--ignore-close") g_ignore_close = true;
    else if (s == L"--hold") hold = next();
    else if (s == L"--share") share = next();
    else if (s == L"--mark") mark = next();
    else if (s == L"--startinfo") startinfo = next();
    else if (s == L"--log") log = next();
    else if (s == L"--mutex") mutex = next();
    else if (s == L"--parent") parent = next();
  }
  wchar_t env_mark[MAX_PATH] = {};
  DWORD env_len = GetEnvironmentVariableW(L"ZIN_DUMMY_MARK", env_mark, MAX_PATH);
  if (env_len > 0 && env_len < MAX_PATH) AppendUtf8(env_mark, GetCommandLineW());
  wchar_t env_parent[MAX_PATH] = {};
  env_len = GetEnvironmentVariableW(L"ZIN_DUMMY_PARENT", env_parent, MAX_PATH);
  if (env_len > 0 && env_len < MAX_PATH) AppendUtf8(env_parent, ParentName());
  if (!parent.empty()) AppendUtf8(parent, ParentName());
  if (!startinfo.empty()) {
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    GetStartupInfoW(&si);
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;
    AppendUtf8(startinfo, L"show=" + std::to_wstring(show) + L" cwd=" + cwd);
  }
  if (!mark.empty()) {
    if (FILE* f = _wfopen(mark.c_str(), L"ab")) {
      std::wstring cl = GetCommandLineW();
      int n = WideCharToMultiByte(CP_UTF8, 0, cl.c_str(), -1, nullptr, 0, nullptr, nullptr);
      std::string u(n, '\0');
      WideCharToMultiByte(CP_UTF8, 0, cl.c_str(), -1, &u[0], n, nullptr, nullptr);
      fprintf(f, "%s\n", u.c_str());
      fclose(f);
    }
  }
  if (!log.empty()) g_log = _wfopen(log.c_str(), L"ab");
  HANDLE held = INVALID_HANDLE_VALUE;
  if (!hold.empty()) {
    DWORD mode = 0;
    if (share.find(L'r') != std::wstring::npos) mode |= FILE_SHARE_READ;
    if (share.find(L'w') != std::wstring::npos) mode |= FILE_SHARE_WRITE;
    if (share.find(L'd') != std::wstring::npos) mode |= FILE_SHARE_DELETE;
    held = CreateFileW(hold.c_str(), GENERIC_READ, mode, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 5;
  }
  HANDLE owned = nullptr;
  if (!mutex.empty() && !(owned = CreateMutexW(nullptr, TRUE, mutex.c_str()))) return 6;
  if (!cls.empty()) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls.c_str();
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, cls.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                             nullptr, nullptr, wc.hInstance, nullptr);
    if (!h) return 4;
    Log("ready");
    if (sleep_ms >= 0)
      SetTimer(h, 1, static_cast<UINT>(sleep_ms), nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  } else if (sleep_ms >= 0) {
    Sleep(static_cast<DWORD>(sleep_ms));
  } else if (!hold.empty()) {
    Sleep(INFINITE);
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  if (owned) CloseHandle(owned);
  Log("exit %lu", static_cast<unsigned long>(exit_code));
  if (g_log) fclose(g_log);
  return exit_code;
}
