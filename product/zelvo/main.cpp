// Zelvo.exe: the demo product's main program.
//   Zelvo.exe [/menu | /auto] [FILE]
// Shows how it was started; with HKCU\SOFTWARE\Zelvo "RunToTray" = 1 it starts
// minimised to the notification area (a click on the icon shows the window, its
// right-click menu also ends the program).
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "winhandles.h"

namespace {

constexpr wchar_t kClass[] = L"ZelvoMainWindow";
constexpr wchar_t kTitle[] = L"Zelvo 看图";
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr int kStartSync = 100;
constexpr int kTrayShow = 200;
constexpr int kTrayExit = 201;

// Set before the main window is created, as are g_started and the window class, because WM_CREATE
// already reads the start text.
HINSTANCE g_inst = nullptr;
std::wstring g_started;
HWND g_label = nullptr;
UINT g_taskbar_created = 0;
// True while the icon is in the notification area; RemoveTrayIcon does nothing without it.
bool g_in_tray = false;

bool RunToTray() {
  DWORD v = 0, size = sizeof v;
  // A missing value, a type other than DWORD or a number other than 1 all mean a normal start.
  return RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Zelvo", L"RunToTray", RRF_RT_REG_DWORD, nullptr, &v,
                      &size) == ERROR_SUCCESS && v == 1;
}

std::wstring ProgramFolder() {
  wchar_t p[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, p, MAX_PATH);
  std::wstring s(p, n);
  return s.substr(0, s.find_last_of(L'\\'));
}

bool AddTrayIcon(HWND w) {
  NOTIFYICONDATAW nid = {};
  nid.cbSize = sizeof nid;
  nid.hWnd = w;
  // The window and this id together identify the icon, so RemoveTrayIcon must pass the same pair.
  nid.uID = 1;
  nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = static_cast<HICON>(LoadImageW(g_inst, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                            GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  if (!nid.hIcon) nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  lstrcpynW(nid.szTip, kTitle, ARRAYSIZE(nid.szTip));
  return Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
}

void RemoveTrayIcon(HWND w) {
  if (!g_in_tray) return;
  // Cleared before the icon is deleted, so a second call returns at once.
  g_in_tray = false;
  NOTIFYICONDATAW nid = {};
  nid.cbSize = sizeof nid;
  nid.hWnd = w;
  nid.uID = 1;
  Shell_NotifyIconW(NIM_DELETE, &nid);
}

void ShowFromTray(HWND w) {
  ShowWindow(w, SW_SHOW);
  // SW_SHOW makes a hidden window visible but leaves a minimised one minimised, so that case needs
  // restoring as well.
  if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
  SetForegroundWindow(w);
}

void TrayMenu(HWND w) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, kTrayShow, L"打开 Zelvo 看图");
  AppendMenuW(menu, MF_STRING, kTrayExit, L"退出");
  POINT pt;
  GetCursorPos(&pt);
  // Without the foreground window set, the menu would stay open when the user clicks elsewhere.
  // The empty message posted afterwards completes this known workaround, so that the menu also
  // opens properly the next time.
  SetForegroundWindow(w);
  // The choice is not returned here but arrives in Proc as WM_COMMAND with kTrayShow or kTrayExit.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, pt.x, pt.y, 0, w, nullptr);
  PostMessageW(w, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The message number is known only at run time, so it cannot be a case label. It is still 0
  // while the window is being created, and 0 is also WM_NULL, which TrayMenu posts; the second
  // test keeps that from matching.
  if (m == g_taskbar_created && g_taskbar_created != 0) {
    // The shell was restarted: put the icon back.
    if (g_in_tray) {
      g_in_tray = false;
      g_in_tray = AddTrayIcon(w);
    }
    return 0;
  }
  switch (m) {
    case WM_CREATE: {
      g_label = CreateWindowExW(0, L"STATIC", g_started.c_str(), WS_CHILD | WS_VISIBLE, 16, 16, 360, 40, w,
                                nullptr, nullptr, nullptr);
      CreateWindowExW(0, L"BUTTON", L"启动同步助手", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 16, 64, 140, 28, w,
                      reinterpret_cast<HMENU>(kStartSync), nullptr, nullptr);
      return 0;
    }
    case WM_COMMAND:
      // The button and the tray menu both report through WM_COMMAND, so their ids must differ.
      if (LOWORD(wp) == kStartSync) {
        std::wstring sync = ProgramFolder() + L"\\ZelvoSync.exe";
        ShellExecuteW(w, L"open", sync.c_str(), nullptr, ProgramFolder().c_str(), SW_SHOWNORMAL);
      } else if (LOWORD(wp) == kTrayShow) {
        ShowFromTray(w);
      } else if (LOWORD(wp) == kTrayExit) {
        DestroyWindow(w);
      }
      return 0;
    case kTrayMessage:
      // For this icon lp carries the mouse message itself.
      if (lp == WM_LBUTTONUP || lp == WM_LBUTTONDBLCLK) ShowFromTray(w);
      else if (lp == WM_RBUTTONUP) TrayMenu(w);
      return 0;
    case WM_DESTROY:
      // The icon goes while its window handle is still valid, since the handle is needed to name
      // it.
      RemoveTrayIcon(w);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// How the program was started, as the window shows it.
std::wstring HowStarted() {
  int argc = 0;
  zin::UniqueLocal owner(CommandLineToArgvW(GetCommandLineW(), &argc));
  auto argv = static_cast<LPWSTR*>(owner.get());
  std::wstring started = L"直接启动";
  for (int i = 1; argv && i < argc; ++i) {
    std::wstring a = argv[i];
    // A switch replaces the text while a file name is appended, so the switch has to come first:
    // "/auto a.png" gives "随 Windows 启动，打开 a.png".
    if (a == L"/menu") started = L"从开始菜单启动";
    else if (a == L"/auto") started = L"随 Windows 启动";
    else started += L"，打开 " + a;
  }
  return started;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int show) {
  g_started = HowStarted();

  WNDCLASSEXW wc = {sizeof wc};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  g_inst = inst;
  wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(1));  // the product's icon
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, kClass, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 420, 160,
                           nullptr, nullptr, inst, nullptr);
  if (!w) return 1;
  // Explorer broadcasts this registered message when it creates the taskbar, which lets Proc
  // restore an icon lost in a shell restart.
  g_taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  // The window was created without WS_VISIBLE, so with the icon in place it simply stays hidden
  // until ShowFromTray.
  if (RunToTray()) g_in_tray = AddTrayIcon(w);  // started minimised to the notification area
  // If the icon could not be added, the window is minimised rather than hidden, so the user can
  // still reach it from the taskbar.
  if (!g_in_tray) ShowWindow(w, RunToTray() ? SW_SHOWMINNOACTIVE : show);  // no notification area: minimised
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT and -1 on an error, and both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
