// Input: hot control, mouse buttons and capture, keys, focus and Tab stops.
#include <algorithm>

#include "uilib.h"
#include "uilib_internal.h"

namespace skinui {

// Runs the handler before returning, so by then it may have changed focus, hot control or the
// tree. The target must not be null.
void SendEvent(CControlUI* to, int type, POINT pt, WPARAM wParam, LPARAM lParam, WORD keys) {
  TEventUI e;
  e.Type = type;
  e.pSender = to;
  e.dwTimestamp = ::GetTickCount();
  e.ptMouse = pt;
  e.wParam = wParam;
  e.lParam = lParam;
  e.wKeyState = keys;
  to->DoEvent(e);
}

// ---- focus and Tab ---------------------------------------------------------------
void CPaintManagerUI::SetFocus(CControlUI* c) {
  // Setting the same control again sends nothing, so handlers see only real changes.
  if (c == m_s->pFocus) return;
  CControlUI* old = m_s->pFocus;
  // Stored before either event, so a handler that asks for the focus already gets the new control.
  m_s->pFocus = c;
  if (old) SendEvent(old, UIEVENT_KILLFOCUS);
  if (c) {
    SendEvent(c, UIEVENT_SETFOCUS);
    // Keys reach the control through the window, so the window needs the system focus as well; the
    // test avoids needless focus messages.
    if (m_s->hWnd && ::GetFocus() != m_s->hWnd) ::SetFocus(m_s->hWnd);
  }
  // Tells screen readers and other accessibility clients that the focus moved inside the window.
  if (m_s->hWnd && c) ::NotifyWinEvent(EVENT_OBJECT_FOCUS, m_s->hWnd, OBJID_CLIENT, CHILDID_SELF);
}

// The order of first adding is the Tab order; adding a control again does not move it.
void CPaintManagerUI::AddTabStop(CControlUI* c) {
  if (std::find(m_s->tabStops.begin(), m_s->tabStops.end(), c) == m_s->tabStops.end()) m_s->tabStops.push_back(c);
}

// True means the Tab key is used up, even when the focus has nowhere to go. False lets HandleInput
// pass it on as an ordinary key.
bool CPaintManagerUI::HandleTab() {
  CControlUI* f = m_s->pFocus;
  if (f && f->IsVisible() && f->IsEnabled() && f->IsClass(L"RichEditUI") &&
      static_cast<CRichEditUI*>(f)->IsWantTab())
    return false;  // the edit keeps the key
  if (m_s->tabStops.empty()) {
    if (!m_s->bNormalTab || !m_s->pRoot) return true;
    // Standard order: every visible, enabled control that takes clicks.
    std::vector<CControlUI*> all;
    m_s->pRoot->ForEach([&](CControlUI* c) {
      if (c->IsMouseEnabled() && c->IsVisible() && c->IsEnabled()) all.push_back(c);
    });
    if (all.empty()) return true;
    auto it = std::find(all.begin(), all.end(), f);
    // Wraps around: from the last of five, (4 + 1) % 5 = 0. With no focus, or a focus outside the
    // list, it starts at the first control.
    size_t next = it == all.end() ? 0 : (size_t(it - all.begin()) + 1) % all.size();
    SetFocus(all[next]);
    return true;
  }
  // Entries no longer in this window leave the list.
  m_s->tabStops.erase(std::remove_if(m_s->tabStops.begin(), m_s->tabStops.end(),
                                  [this](CControlUI* c) { return c->GetManager() != this; }),
                   m_s->tabStops.end());
  int n = int(m_s->tabStops.size());
  if (n == 0) return true;
  auto it = std::find(m_s->tabStops.begin(), m_s->tabStops.end(), f);
  // When the focus is on a control outside the list, the walk continues from the stop used last.
  int start = it != m_s->tabStops.end() ? int(it - m_s->tabStops.begin()) : m_s->lastTab;
  // The stored position may lie past the end after stops have left the list.
  if (start >= n) start = n - 1;
  // With n = 3 and start = 1 this tries 2, 0, 1. The start comes last, so a single visible stop
  // keeps the focus.
  for (int k = 1; k <= n; ++k) {
    int i = ((start + k) % n + n) % n;
    if (m_s->tabStops[i]->IsVisible()) {
      m_s->lastTab = i;
      SetFocus(m_s->tabStops[i]);
      return true;
    }
  }
  return true;
}

// ---- input ------------------------------------------------------------------------------
void CPaintManagerUI::SetHot(CControlUI* c, POINT pt) {
  if (c == m_s->pHot) return;
  CControlUI* old = m_s->pHot;
  // Updated before the leave and enter events, so their handlers already see the new hot control.
  m_s->pHot = c;
  if (old) SendEvent(old, UIEVENT_MOUSELEAVE, pt);
  ShowToolTip(false);
  if (c) {
    SendEvent(c, UIEVENT_MOUSEENTER, pt);
    if (!c->GetToolTip().empty() && m_s->hWnd) {
      // The tip appears only after half a second; the timer message checks that this control is
      // still hot by then.
      m_s->pTipControl = c;
      m_s->tipTimer = ::SetTimer(m_s->hWnd, kTipTimer, 500, nullptr);
    }
  }
}

void CPaintManagerUI::HandleMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The short casts keep the sign: with the mouse captured, the pointer can be left of or above
  // the client area, and 0xFFFF must become -1.
  POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
  m_s->ptLastMouse = pt;
  WORD keys = WORD(wParam);  // MK_* flags
  switch (msg) {
    case WM_MOUSEMOVE: {
      // Windows reports a leave once per request. WM_MOUSELEAVE clears the flag, so the next move
      // asks again.
      if (!m_s->bMouseTracking && m_s->hWnd) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_s->hWnd, 0};
        m_s->bMouseTracking = ::TrackMouseEvent(&tme) != 0;
      }
      CControlUI* c = FindControl(pt);
      // While a button is held, the pressed control gets every move wherever the pointer is, and
      // the hot control stays as it was.
      if (m_s->pPushed) {
        SendEvent(m_s->pPushed, UIEVENT_MOUSEMOVE, pt, 0, 0, keys);
        return;
      }
      SetHot(c, pt);
      if (c) SendEvent(c, UIEVENT_MOUSEMOVE, pt, 0, 0, keys);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      ShowToolTip(false);
      CControlUI* c = FindControl(pt);
      // A press on empty space or a disabled control changes neither focus nor capture.
      if (!c || !c->IsEnabled()) return;
      SetHot(c, pt);
      SetFocus(c);
      // Set along with the capture before the event goes out, so the release finds its control
      // even if the pointer has left the window.
      m_s->pPushed = c;
      if (m_s->hWnd) ::SetCapture(m_s->hWnd);
      SendEvent(c, msg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, pt, 0, 0, keys);
      return;
    }
    case WM_LBUTTONUP: {
      CControlUI* c = m_s->pPushed;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with the control
      // still set, that handler could send it a second button-up.
      m_s->pPushed = nullptr;
      if (m_s->hWnd && ::GetCapture() == m_s->hWnd) ::ReleaseCapture();
      if (c) SendEvent(c, UIEVENT_BUTTONUP, pt, 0, 0, keys);
      return;
    }
    default:
      return;
  }
}

// Messages the dispatch passes on; false where the window's own handler
// should see the message too.
bool CPaintManagerUI::HandleInput(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      HandleMouse(msg, wParam, lParam);
      return true;
    case WM_MOUSELEAVE:
      m_s->bMouseTracking = false;
      // During a drag the hot control is kept; it is sorted out by the first move after the
      // release.
      if (!m_s->pPushed) SetHot(nullptr, m_s->ptLastMouse);
      ShowToolTip(false);
      return true;
    case WM_SETCURSOR:
      // Borders and caption are left to the default handling, which sets the resize cursors.
      if (LOWORD(lParam) == HTCLIENT) {
        POINT pt;
        ::GetCursorPos(&pt);
        ::ScreenToClient(m_s->hWnd, &pt);
        CControlUI* c = FindControl(pt);
        bool edit = c && c->IsClass(L"RichEditUI") && c->IsEnabled();
        ::SetCursor(::LoadCursorW(nullptr, edit ? IDC_IBEAM : IDC_ARROW));
        // TRUE stops the default processing from putting the class cursor back.
        result = TRUE;
        return true;
      }
      return false;
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // The press was cut short. A capture change that names this same window is no loss, so the
      // press goes on.
      if (m_s->pPushed && !(msg == WM_CAPTURECHANGED && HWND(lParam) == m_s->hWnd)) {
        CControlUI* c = m_s->pPushed;
        m_s->pPushed = nullptr;
        if (m_s->bKillFocusButtonUp) SendEvent(c, UIEVENT_BUTTONUP, POINT{-1, -1});  // outside: no click
      }
      if (msg == WM_KILLFOCUS) ShowToolTip(false);
      return false;
    case WM_KEYDOWN: {
      // Comes here with false only for an edit that wants the Tab, which then receives it as a
      // key-down.
      if (wParam == VK_TAB) {
        if (HandleTab()) return true;
      }
      if (m_s->pFocus && m_s->pFocus->IsVisible())
        SendEvent(m_s->pFocus, UIEVENT_KEYDOWN, POINT{0, 0}, wParam, lParam);
      return true;
    }
    case WM_CHAR:
    // Handled like WM_CHAR and used up, because the default processing would turn it into WM_CHAR
    // and the character would arrive twice.
    case WM_IME_CHAR:
      if (m_s->pFocus && m_s->pFocus->IsVisible()) SendEvent(m_s->pFocus, UIEVENT_CHAR, POINT{0, 0}, wParam);
      return true;
    default:
      return false;
  }
}

}  // namespace skinui
