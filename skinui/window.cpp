// CWindowWnd and WindowImplBase: the native window behind a skinned layout.
#include <cwchar>

#include "uilib.h"
#include "uiutil.h"
#include "win32util.h"
#include "winhandles.h"

namespace skinui {

// ---- CNotifyPump ----------------------------------------------------------------------
bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
  const Entry* e = GetNotifyMap();
  if (!e) return false;
  // A message without a sender gets an empty name, so it can only match entries that name no
  // control.
  std::wstring name = msg.pSender ? msg.pSender->GetName() : std::wstring();
  // The table ends at an entry with a null type. The first match wins, so an entry without a name
  // hides later ones of the same type.
  for (; e->type; ++e) {
    if (msg.sType != e->type) continue;
    if (e->name && *e->name && name != e->name) continue;
    (this->*(e->handler))(msg);
    return true;
  }
  return false;
}

// ---- CWindowWnd -----------------------------------------------------------------------
bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSEXW wc{sizeof wc};
  HINSTANCE inst = CPaintManagerUI::GetInstance();
  // A class that is already registered is reused as it stands, so later windows of that name share
  // the first one's style.
  if (::GetClassInfoExW(inst, GetWindowClassName(), &wc)) return true;
  wc.style = GetClassStyle();
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = GetWindowClassName();
  return ::RegisterClassExW(&wc) != 0;
}

HWND CWindowWnd::Create(HWND parent, LPCWSTR name, DWORD style, DWORD exstyle, int x, int y, int cx,
                        int cy, HMENU menu) {
  if (!RegisterWindowClass()) return nullptr;
  // CreateWindowExW sends messages before it returns. Passing this lets WndProc link the object at
  // WM_NCCREATE, so handlers such as OnCreate already have m_hWnd.
  m_hWnd = ::CreateWindowExW(exstyle, GetWindowClassName(), name, style, x, y, cx, cy, parent, menu,
                             CPaintManagerUI::GetInstance(), this);
  return m_hWnd;
}

LRESULT CALLBACK CWindowWnd::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    self = static_cast<CWindowWnd*>(cs->lpCreateParams);
    self->m_hWnd = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  // Messages that arrive before WM_NCCREATE, or after the link is cut below, have no object and
  // get default handling.
  if (!self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    LRESULT r = ::DefWindowProcW(hwnd, msg, wParam, lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->m_hWnd = nullptr;
    // The object is not touched after this call, so an override may delete it; the result is
    // already held in a local.
    self->OnFinalMessage(hwnd);
    return r;
  }
  return self->HandleMessage(msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

void CWindowWnd::ShowWindow(bool show, bool focus) {
  ::ShowWindow(m_hWnd, show ? (focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowWnd::CenterWindow() {
  if (!m_hWnd) return;
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  HMONITOR mon = ::MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{sizeof mi};
  ::GetMonitorInfoW(mon, &mi);
  RECT work = mi.rcWork;
  RECT area = work;
  // A hidden or minimized owner has no useful place on screen, so the window is centered in the
  // work area instead.
  if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &area);
  int x = area.left + (area.right - area.left - w) / 2;
  int y = area.top + (area.bottom - area.top - h) / 2;
  // Kept inside the work area.
  if (x + w > work.right) x = work.right - w;
  if (y + h > work.bottom) y = work.bottom - h;
  // Left and top are corrected last, so an oversized window keeps its top-left corner in view.
  // With a work area from 0 to 1920 and a width of 2000, x goes from -40 to -80 and then to 0.
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT res) {
  HINSTANCE inst = CPaintManagerUI::GetInstance();
  // Rounds up to a multiple of 16: 32 stays 32, 40 becomes 48.
  auto round16 = [](int v) { return (v + 15) / 16 * 16; };
  int big = round16(::GetSystemMetrics(SM_CXICON));
  HICON large = static_cast<HICON>(::LoadImageW(inst, MAKEINTRESOURCEW(res), IMAGE_ICON, big, big, LR_DEFAULTCOLOR));
  HICON small = static_cast<HICON>(::LoadImageW(inst, MAKEINTRESOURCEW(res), IMAGE_ICON, big, big, LR_DEFAULTCOLOR));
  if (large) ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
  if (small) ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void CWindowWnd::Close(UINT code) {
  // Posted rather than sent, so the caller finishes its own work before the window starts closing.
  if (m_hWnd) ::PostMessageW(m_hWnd, WM_CLOSE, WPARAM(code), 0);
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, msg, wParam, lParam);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- WindowImplBase -------------------------------------------------------------------
void WindowImplBase::Notify(TNotifyUI& msg) {
  // The notify map goes first; OnClick sees only clicks that no entry took.
  if (LoopDispatch(msg)) return;
  if (msg.sType == L"click") OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
  if (msg.pSender && msg.pSender->GetName() == L"minbtn")
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

LRESULT WindowImplBase::MessageHandler(UINT msg, WPARAM wParam, LPARAM, bool& handled) {
  // Escape does not close the window; Enter goes on to the focused control.
  if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
    handled = true;
    return 0;
  }
  return 0;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = TRUE;
  // Skinned: no caption or frame, the client area is the whole window.
  LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
  style &= ~(WS_CAPTION | WS_THICKFRAME);
  ::SetWindowLongW(m_hWnd, GWL_STYLE, style);
  m_pm.Init(m_hWnd);
  m_pm.AddNotifier(this);
  m_pm.AddMessageFilter(this);
  CDialogBuilder builder;
  std::wstring skin = GetSkinFile();
  CControlUI* root = builder.Create(skin, this, &m_pm, this);
  // FailLayout ends the process, so root is not null from here on.
  if (!root) FailLayout(m_hWnd, skin);
  if (m_pm.IsLayered()) {
    LONG ex = ::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  }
  m_pm.AttachDialog(root);
  SIZE sz = m_pm.GetInitSize();
  // Without a full initial size the window keeps the one it was created with. SWP_FRAMECHANGED
  // makes Windows apply the style change made above.
  if (sz.cx > 0 && sz.cy > 0)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, sz.cx, sz.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // Runs with the controls attached and the size set, but still inside CreateWindowExW, so Create
  // has not returned yet.
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;  // default handling destroys the window
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

void WindowImplBase::OnFinalMessage(HWND) {
  // Undoes the registrations made in OnCreate.
  m_pm.RemoveNotifier(this);
  m_pm.RemoveMessageFilter(this);
}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A message passes through the switch, HandleCustomMessage, the paint manager and the default
  // procedure until one takes it. Cases that return directly skip the rest of that chain.
  BOOL handled = FALSE;
  LRESULT r = 0;
  switch (msg) {
    case WM_CREATE: r = OnCreate(msg, wParam, lParam, handled); break;
    case WM_CLOSE: r = OnClose(msg, wParam, lParam, handled); break;
    case WM_DESTROY: {
      LRESULT ignore;
      // Called ahead of OnDestroy, so the manager learns of the destruction even if an override
      // marks the message handled.
      m_pm.MessageHandler(msg, wParam, lParam, ignore);
      r = OnDestroy(msg, wParam, lParam, handled);
      break;
    }
    case WM_NCCALCSIZE:
      // Returning 0 here leaves the proposed window rectangle as the client area, so no frame is
      // reserved.
      if (wParam) return 0;
      break;
    case WM_NCACTIVATE:
      // Skips the default handling, which would draw a standard caption. TRUE on deactivation lets
      // the change go ahead; FALSE would block it.
      if (!::IsIconic(m_hWnd)) return wParam ? FALSE : TRUE;
      break;
    case WM_NCPAINT:
      return 0;
    case WM_NCHITTEST: {
      // Screen coordinates are signed: on a monitor left of the primary one, a low word of 0xFF9C
      // means -100, not 65436.
      POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
      ::ScreenToClient(m_hWnd, &pt);
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      RECT cap = m_pm.GetCaptionRect();
      // Left and right of the caption are insets from the client edges, top and bottom are plain y
      // positions. With {0, 0, 100, 30} and a client width of 800, it covers x 0 to 699 and y 0 to
      // 29.
      if (pt.x >= client.left + cap.left && pt.x < client.right - cap.right && pt.y >= cap.top &&
          pt.y < cap.bottom) {
        CControlUI* c = m_pm.FindControl(pt);
        // Bare caption area and mouse-disabled controls act as a title bar, so Windows drags the
        // window; other controls keep their clicks.
        if (!c || !c->IsMouseEnabled()) return HTCAPTION;
      }
      return HTCLIENT;
    }
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      SIZE mn = m_pm.GetMinInfo();
      // A zero minimum leaves the system's own limit in place.
      if (mn.cx > 0) mmi->ptMinTrackSize.x = m_pm.Scale(mn.cx);
      if (mn.cy > 0) mmi->ptMinTrackSize.y = m_pm.Scale(mn.cy);
      return 0;
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself; a double click on the caption
      // arrives as SC_MAXIMIZE | 2.
      if (wParam == SC_MAXIMIZE || wParam == (SC_MAXIMIZE | 2)) return 0;  // fixed size
      break;
    default:
      break;
  }
  if (handled) return r;
  r = HandleCustomMessage(msg, wParam, lParam, handled);
  if (handled) return r;
  if (m_pm.MessageHandler(msg, wParam, lParam, r)) return r;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

// ---- process helpers ------------------------------------------------------------------------
void FailLayout(HWND owner, const std::wstring& skin_file) {
  // Does not return: the process exits with code 1 once the message box is dismissed.
  std::wstring text = L"加载资源文件失败：" + skin_file;
  ::MessageBoxW(owner, text.c_str(), L"Duilib", MB_OK | MB_ICONERROR);
  ::ExitProcess(1);
}

int GetMonitorDpi(HMONITOR monitor, bool* failed) {
  if (failed) *failed = false;
  using Fn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // Looked up at run time because older Windows versions lack this library; the static keeps it to
  // one load.
  static HMODULE shcore = zin::LoadSystemLibrary(L"Shcore.dll");
  Fn fn = zin::GetProc<Fn>(shcore, "GetDpiForMonitor");
  if (fn) {
    UINT x = 0, y = 0;
    if (SUCCEEDED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x) return int(x);
    // Set only when the function exists but gives no usable value. If it is absent, the fallback
    // is used and failed stays false.
    if (failed) *failed = true;
  }
  // A null window means the screen DC. The temporary lives until the end of the statement, so the
  // DC is still held during the query.
  int dpi = ::GetDeviceCaps(zin::UniqueWindowDC(nullptr).get(), LOGPIXELSX);
  return dpi > 0 ? dpi : 96;
}

}  // namespace skinui
