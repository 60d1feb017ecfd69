// A dummy process for tests:
//   dummy.exe [--sleep MS] [--exit N] [--window CLASS [--title T]] [--ignore-close]
//             [--hold FILE [--share none|r|rd|rwd]] [--mark FILE]
// --window creates a top-level window that closes itself on WM_CLOSE unless
// --ignore-close; --hold opens FILE with the given sharing and keeps it open;
// --mark writes the command line to FILE (UTF-8) at start.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool g_ignore_close = false;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int sleep_ms = -1, exit_code = 0;
  std::wstring cls, title = L"dummy", hold, share = L"none", mark;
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
  HANDLE held = INVALID_HANDLE_VALUE;
  if (!hold.empty()) {
    DWORD mode = 0;
    if (share.find(L'r') != std::wstring::npos) mode |= FILE_SHARE_READ;
    if (share.find(L'w') != std::wstring::npos) mode |= FILE_SHARE_WRITE;
    if (share.find(L'd') != std::wstring::npos) mode |= FILE_SHARE_DELETE;
    held = CreateFileW(hold.c_str(), GENERIC_READ, mode, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 5;
  }
  if (!cls.empty()) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls.c_str();
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, cls.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                             nullptr, nullptr, wc.hInstance, nullptr);
    if (!h) return 4;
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
  return exit_code;
}
