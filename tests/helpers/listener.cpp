// A listener window that records the messages it receives:
//   listener.exe OUTFILE [SECONDS]
// The window's title is OUTFILE. Writes its window handle (decimal) to OUTFILE.hwnd, then appends one line
// "MSG WPARAM LPARAM" to OUTFILE for every message at or above WM_USER. Ends
// on WM_CLOSE or after SECONDS (default 120).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

FILE* g_out = nullptr;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= WM_USER && g_out) {
    fprintf(g_out, "%u %lu %ld\n", m, static_cast<unsigned long>(w), static_cast<long>(l));
    fflush(g_out);
    return 0;
  }
  if (m == WM_CLOSE || m == WM_TIMER) {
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
  if (argc < 2) return 2;
  std::wstring out = argv[1];
  int seconds = argc > 2 ? _wtoi(argv[2]) : 120;
  g_out = _wfopen(out.c_str(), L"ab");
  if (!g_out) return 2;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ZinListener";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, wc.lpszClassName, out.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                           nullptr, wc.hInstance, nullptr);
  if (!h) return 3;
  std::wstring tmp = out + L".hwnd.tmp";
  FILE* f = _wfopen(tmp.c_str(), L"wb");
  fprintf(f, "%lu\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(h)));
  fclose(f);
  MoveFileExW(tmp.c_str(), (out + L".hwnd").c_str(), MOVEFILE_REPLACE_EXISTING);
  SetTimer(h, 1, static_cast<UINT>(seconds) * 1000u, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  fclose(g_out);
  return 0;
}
