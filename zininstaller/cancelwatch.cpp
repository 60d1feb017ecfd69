#include "cancelwatch.h"

#include <windows.h>

#include "cvybaselog.h"
#include "unattended.h"
#include "winhandles.h"

namespace {

const wchar_t kWatchClass[] = L"ZinInstallerRunWatch";

// Set once the run has settled; the system ends the process after an end of
// session or a console close is answered, so those answers wait for it.
HANDLE g_settled = nullptr;
// How long an end of session waits for the rollback (the system may end the
// process earlier; the next start of the installer then settles the journal).
const DWORD kSettleWaitMs = 120000;

void WaitSettled() {
  if (g_settled) ::WaitForSingleObject(g_settled, kSettleWaitMs);
}

LRESULT CALLBACK WatchProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      // The window stays: the run ends itself once it has rolled back.
      zin::RequestCancel("close request");
      return 0;
    case WM_QUERYENDSESSION:
      zin::RequestCancel("end of session");
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) WaitSettled();
      return 0;
    default:
      return ::DefWindowProcW(wnd, msg, wParam, lParam);
  }
}

BOOL WINAPI ConsoleHandler(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      zin::RequestCancel("console break");
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      zin::RequestCancel("console closed");
      WaitSettled();
      return TRUE;
    default:
      return FALSE;
  }
}

struct WatchStart {
  HANDLE ready;
  bool ok;
};

DWORD WINAPI WatchThread(LPVOID param) {
  auto* start = static_cast<WatchStart*>(param);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WatchProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = kWatchClass;
  HWND wnd = nullptr;
  // A plain top-level window, never shown: message-only windows are not
  // among the windows a closing tool enumerates.
  if (::RegisterClassW(&wc))
    wnd = ::CreateWindowExW(0, kWatchClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                            nullptr);
  start->ok = wnd != nullptr;
  if (!wnd) ZIN_LOG("no window for close requests (error {}): the run cannot be cancelled", ::GetLastError());
  ::SetEvent(start->ready);
  if (!wnd) return 0;
  MSG m;
  while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
  return 0;
}

}  // namespace

bool StartCancelWatch() {
  static bool started = false;
  if (started) return true;
  started = true;
  g_settled = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(ConsoleHandler, TRUE);
  zin::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!ready) return false;
  // Static: the thread reads it after this function has returned on a failed wait.
  static WatchStart start;
  start = {ready.get(), false};
  zin::UniqueHandle thread(::CreateThread(nullptr, 0, WatchThread, &start, 0, nullptr));
  if (!thread) {
    ZIN_LOG("no thread for close requests (error {}): the run cannot be cancelled", ::GetLastError());
    return false;
  }
  // The window exists before the install begins, so no request is missed.
  return ::WaitForSingleObject(ready.get(), 30000) == WAIT_OBJECT_0 && start.ok;
}

void NoteRunSettled() {
  if (g_settled) ::SetEvent(g_settled);
}
