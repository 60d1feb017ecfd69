// Zelvo.exe: the demo product's main program.
//   Zelvo.exe [/menu | /auto] [FILE]
// Shows how it was started; with HKCU\SOFTWARE\Zelvo "RunToTray" = 1 it starts
// minimised to the notification area.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

constexpr wchar_t kClass[] = L"ZelvoMainWindow";
constexpr wchar_t kTitle[] = L"Zelvo 看图";
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr int kStartSync = 100;

std::wstring g_started;
HWND g_label = nullptr;

bool RunToTray() {
  DWORD v = 0, size = sizeof v;
  return RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Zelvo", L"RunToTray", RRF_RT_REG_DWORD, nullptr, &v,
                      &size) == ERROR_SUCCESS && v == 1;
}

std::wstring ProgramFolder() {
  wchar_t p[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, p, MAX_PATH);
  std::wstring s(p, n);
  return s.substr(0, s.find_last_of(L'\\'));
}

void AddTrayIcon(HWND w) {
  NOTIFYICONDATAW nid = {};
  nid.cbSize = sizeof nid;
  nid.hWnd = w;
  nid.uID = 1;
  nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  lstrcpynW(nid.szTip, kTitle, ARRAYSIZE(nid.szTip));
  Shell_NotifyIconW(NIM_ADD, &nid);
}

void RemoveTrayIcon(HWND w) {
  NOTIFYICONDATAW nid = {};
  nid.cbSize = sizeof nid;
  nid.hWnd = w;
  nid.uID = 1;
  Shell_NotifyIconW(NIM_DELETE, &nid);
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CREATE: {
      g_label = CreateWindowExW(0, L"STATIC", g_started.c_str(), WS_CHILD | WS_VISIBLE, 16, 16, 360, 40, w,
                                nullptr, nullptr, nullptr);
      CreateWindowExW(0, L"BUTTON", L"启动同步助手", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 16, 64, 140, 28, w,
                      reinterpret_cast<HMENU>(kStartSync), nullptr, nullptr);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == kStartSync) {
        std::wstring sync = ProgramFolder() + L"\\ZelvoSync.exe";
        ShellExecuteW(w, L"open", sync.c_str(), nullptr, ProgramFolder().c_str(), SW_SHOWNORMAL);
      }
      return 0;
    case kTrayMessage:
      if (lp == WM_LBUTTONUP) {
        ShowWindow(w, SW_SHOW);
        SetForegroundWindow(w);
      }
      return 0;
    case WM_DESTROY:
      RemoveTrayIcon(w);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int show) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  g_started = L"直接启动";
  for (int i = 1; argv && i < argc; ++i) {
    std::wstring a = argv[i];
    if (a == L"/menu") g_started = L"从开始菜单启动";
    else if (a == L"/auto") g_started = L"随 Windows 启动";
    else g_started += L"，打开 " + a;
  }
  if (argv) LocalFree(argv);

  WNDCLASSEXW wc = {sizeof wc};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, kClass, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 420, 160,
                           nullptr, nullptr, inst, nullptr);
  if (!w) return 1;
  if (RunToTray()) {
    AddTrayIcon(w);  // started minimised to the notification area
  } else {
    ShowWindow(w, show);
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
