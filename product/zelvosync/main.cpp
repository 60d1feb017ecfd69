// ZelvoSync.exe: the demo product's second program (a small sync helper window).
#include <windows.h>

namespace {

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE) {
    CreateWindowExW(0, L"STATIC", L"Zelvo 同步助手正在运行。", WS_CHILD | WS_VISIBLE, 16, 16, 300, 24, w,
                    nullptr, nullptr, nullptr);
    return 0;
  }
  if (m == WM_DESTROY) {
    // Makes GetMessageW return 0, which ends the loop in wWinMain.
    PostQuitMessage(0);
    return 0;
  }
  // WM_CLOSE ends up here too; the default handling destroys the window, which brings on
  // WM_DESTROY above.
  return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int show) {
  WNDCLASSEXW wc = {sizeof wc};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A colour index may stand in for a brush, but Windows wants it plus one so that index 0 is not
  // taken for a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"ZelvoSyncWindow";
  wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(1));
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, wc.lpszClassName, L"Zelvo 同步助手", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 340, 100, nullptr, nullptr, inst, nullptr);
  // Covers a failed registration as well, since creation fails for an unknown class.
  if (!w) return 1;
  ShowWindow(w, show);
  MSG msg;
  // GetMessageW returns -1 on error, so a plain nonzero test would keep dispatching a stale msg.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
