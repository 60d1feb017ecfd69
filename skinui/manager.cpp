// CPaintManagerUI: the window's controls, notifications, names, DPI and
// attributes, control timers, and the message dispatch. The package, input,
// painting and the shadow and tooltip windows have files of their own.
#include <algorithm>
#include <cwchar>

#include "uiaccess.h"
#include "uilib.h"
#include "uilib_internal.h"
#include "uiutil.h"

namespace skinui {
namespace {

struct Globals {
  int all_dpi = 96;
  std::vector<CPaintManagerUI*> managers;
};
Globals& G() {
  static Globals g;
  return g;
}

}  // namespace

// ---- process level ---------------------------------------------------------------
void CPaintManagerUI::SetAllDPI(int dpi) {
  if (dpi <= 0) return;
  G().all_dpi = dpi;
  for (CPaintManagerUI* pm : G().managers) pm->SetDPI(dpi);
}

int CPaintManagerUI::GetAllDPI() { return G().all_dpi; }

bool CPaintManagerUI::TranslateMessage(const MSG*) {
  // Message filters run inside each window's own message handler.
  return false;
}

void CPaintManagerUI::MessageLoop() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (TranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// ---- window level ----------------------------------------------------------------
CPaintManagerUI::CPaintManagerUI() { G().managers.push_back(this); }

CPaintManagerUI::~CPaintManagerUI() {
  auto& list = G().managers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (m_pAccessible) AccessibleDetach(m_pAccessible);
  m_pAccessible = nullptr;
  CControlUI* root = m_pRoot;
  m_pRoot = nullptr;
  delete root;
  ClearFonts();
  if (m_hShadow) ::DestroyWindow(m_hShadow);
  if (m_hToolTip) ::DestroyWindow(m_hToolTip);
  if (m_hdc) ::DeleteDC(m_hdc);
  if (m_hbmp) ::DeleteObject(m_hbmp);
}

void CPaintManagerUI::Init(HWND hwnd) {
  m_hWnd = hwnd;
  m_dpi = G().all_dpi;
}

void CPaintManagerUI::InitOffscreen() { m_hWnd = nullptr; }

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (!root) return false;
  if (m_pRoot && m_pRoot != root) delete m_pRoot;
  m_pRoot = root;
  m_names.clear();
  m_tabStops.clear();
  root->SetManager(this, nullptr, true);
  if (m_bAutoDpi) SetDPI(G().all_dpi);
  else SetDPI(m_dpi);
  NeedUpdate();
  return true;
}

void CPaintManagerUI::AddNotifier(INotifyUI* n) {
  if (n && std::find(m_notifiers.begin(), m_notifiers.end(), n) == m_notifiers.end())
    m_notifiers.push_back(n);
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* n) {
  m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), n), m_notifiers.end());
}

void CPaintManagerUI::AddMessageFilter(IMessageFilterUI* f) {
  if (f && std::find(m_filters.begin(), m_filters.end(), f) == m_filters.end()) m_filters.push_back(f);
}

void CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* f) {
  m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), f), m_filters.end());
}

void CPaintManagerUI::SendNotify(CControlUI* control, LPCWSTR type, WPARAM wParam, LPARAM lParam,
                                 bool) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = control;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.dwTimestamp = ::GetTickCount();
  msg.ptMouse = m_ptLastMouse;
  std::vector<INotifyUI*> list = m_notifiers;  // a handler may remove itself
  for (INotifyUI* n : list) n->Notify(msg);
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const {
  auto it = m_names.find(name);
  return it == m_names.end() ? nullptr : it->second;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  return m_pRoot ? m_pRoot->FindControlAt(pt) : nullptr;
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const std::wstring& name) const {
  if (!parent || name.empty()) return nullptr;
  CControlUI* found = nullptr;
  parent->ForEach([&](CControlUI* c) {
    if (!found && c != parent && c->GetName() == name) found = c;
  });
  return found;
}

std::vector<CControlUI*> CPaintManagerUI::FindSubControlsByClass(CControlUI* parent, LPCWSTR cls) const {
  std::vector<CControlUI*> out;
  if (!parent || !cls) return out;
  parent->ForEach([&](CControlUI* c) {
    if (c != parent && c->IsClass(cls)) out.push_back(c);
  });
  return out;
}

void CPaintManagerUI::NameControl(CControlUI* c) {
  if (!c->GetName().empty() && !m_names.count(c->GetName())) m_names[c->GetName()] = c;
}

void CPaintManagerUI::ReapControl(CControlUI* c) {
  auto it = m_names.find(c->GetName());
  if (it != m_names.end() && it->second == c) m_names.erase(it);
  m_tabStops.erase(std::remove(m_tabStops.begin(), m_tabStops.end(), c), m_tabStops.end());
  KillTimers(c);
  if (m_pFocus == c) m_pFocus = nullptr;
  if (m_pHot == c) m_pHot = nullptr;
  if (m_pPushed == c) m_pPushed = nullptr;
  if (m_pTipControl == c) m_pTipControl = nullptr;
}

RECT CPaintManagerUI::Scale(const RECT& r) const {
  IRect s = ScaleRect(ToIRect(r), GetScale());
  return ToRECT(s);
}

void CPaintManagerUI::SetDPI(int dpi) {
  if (dpi <= 0) return;
  m_dpi = dpi;
  int s = GetScale();
  m_szInit = SIZE{ScaleInt(m_szInitRaw.cx, s), ScaleInt(m_szInitRaw.cy, s)};
  m_rcCaption = RECT{ScaleInt(m_rcCaptionRaw.left, s), ScaleInt(m_rcCaptionRaw.top, s),
                     ScaleInt(m_rcCaptionRaw.right, s), ScaleInt(m_rcCaptionRaw.bottom, s)};
  ClearFonts();
  m_shadowFor = SIZE{0, 0};
  if (m_hWnd && m_szInit.cx > 0 && m_szInit.cy > 0)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_szInit.cx, m_szInit.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  NeedUpdate();
}

void CPaintManagerUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (Is(name, L"size")) {
    RECT r = ParseRectW(value);
    m_szInitRaw = SIZE{r.left, r.top};
    m_szInit = SIZE{Scale(r.left), Scale(r.top)};
  } else if (Is(name, L"mininfo")) {
    RECT r = ParseRectW(value);
    m_szMinRaw = SIZE{r.left, r.top};
  } else if (Is(name, L"caption")) {
    m_rcCaptionRaw = ParseRectW(value);
    m_rcCaption = Scale(m_rcCaptionRaw);
  } else if (Is(name, L"bktrans")) m_bLayered = ParseBool(value);
  else if (Is(name, L"showshadow")) m_bShowShadow = ParseBool(value);
  else if (Is(name, L"gdiplustext")) m_bGdiplusText = ParseBool(value);
  else if (Is(name, L"textrenderinghint")) m_iTextHint = _wtoi(value);
  else if (Is(name, L"autodpi")) m_bAutoDpi = ParseBool(value);
  else if (Is(name, L"normaltab")) m_bNormalTab = ParseBool(value);
  else if (Is(name, L"KillFocusSendButtonUp")) m_bKillFocusButtonUp = ParseBool(value);
  else if (Is(name, L"tooltipbkcolor")) m_dwTipBk = ParseColor(value);
  else if (Is(name, L"tooltiptextcolor")) m_dwTipText = ParseColor(value);
  else if (Is(name, L"defaultfontcolor")) m_dwDefaultTextColor = ParseColor(value);
  // sizebox, sizeboxinset, outlinetext and others: no effect here.
}

// ---- timers ------------------------------------------------------------------------
bool CPaintManagerUI::SetTimer(CControlUI* c, UINT id, UINT elapse) {
  if (!m_hWnd || !c) return false;
  for (auto& t : m_timers)
    if (t.control == c && t.id == id) return ::SetTimer(m_hWnd, t.native, elapse, nullptr) != 0;
  UINT_PTR native = m_nextTimer++;
  if (!::SetTimer(m_hWnd, native, elapse, nullptr)) return false;
  m_timers.push_back(Timer{c, id, native});
  return true;
}

void CPaintManagerUI::KillTimer(CControlUI* c, UINT id) {
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
    if (it->control == c && it->id == id) {
      if (m_hWnd) ::KillTimer(m_hWnd, it->native);
      m_timers.erase(it);
      return;
    }
}

void CPaintManagerUI::KillTimers(CControlUI* c) {
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->control == c) {
      if (m_hWnd) ::KillTimer(m_hWnd, it->native);
      it = m_timers.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<CControlUI*> CPaintManagerUI::AccessibleControls() const {
  std::vector<CControlUI*> out;
  if (!m_pRoot) return out;
  m_pRoot->ForEach([&](CControlUI* c) {
    if (c != m_pRoot && (!c->GetName().empty() || !c->GetText().empty() || c->IsMouseEnabled()))
      out.push_back(c);
  });
  return out;
}

bool CPaintManagerUI::PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  for (IMessageFilterUI* f : m_filters) {
    bool handled = false;
    LRESULT r = f->MessageHandler(msg, wParam, lParam, handled);
    if (handled) {
      result = r;
      return true;
    }
  }
  return false;
}

bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  if (!m_hWnd) return false;
  if (PreMessageHandler(msg, wParam, lParam, result)) return true;
  switch (msg) {
    case kRepaintMsg:
      Paint();
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      ::BeginPaint(m_hWnd, &ps);
      ::EndPaint(m_hWnd, &ps);
      Paint(true);
      return true;
    }
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) NeedUpdate();
      UpdateShadow();
      return false;
    case WM_WINDOWPOSCHANGED:
    case WM_SHOWWINDOW:
      if (msg == WM_SHOWWINDOW && !wParam) {
        if (m_hShadow) ::ShowWindow(m_hShadow, SW_HIDE);
      } else {
        if (msg == WM_WINDOWPOSCHANGED && m_bLayered && m_canvas.px) PresentLayered();
        UpdateShadow();
      }
      return false;
    case WM_TIMER: {
      if (wParam == kTipTimer) {
        ::KillTimer(m_hWnd, kTipTimer);
        m_tipTimer = 0;
        if (m_pTipControl && m_pTipControl == m_pHot) ShowToolTip(true);
        return true;
      }
      for (const Timer& t : m_timers)
        if (t.native == wParam) {
          TEventUI e;
          e.Type = UIEVENT_TIMER;
          e.pSender = t.control;
          e.wParam = t.id;
          e.dwTimestamp = ::GetTickCount();
          t.control->DoEvent(e);
          return true;
        }
      return false;
    }
    case WM_GETOBJECT:
      if (LONG(lParam) == OBJID_CLIENT) {
        result = AccessibleGetObject(this, &m_pAccessible, wParam, lParam);
        return result != 0;
      }
      return false;
    case WM_DESTROY:
      if (m_pAccessible) AccessibleDetach(m_pAccessible);
      m_pAccessible = nullptr;
      for (const Timer& t : m_timers) ::KillTimer(m_hWnd, t.native);
      m_timers.clear();
      if (m_hShadow) ::DestroyWindow(m_hShadow);
      m_hShadow = nullptr;
      if (m_hToolTip) ::DestroyWindow(m_hToolTip);
      m_hToolTip = nullptr;
      return false;
    default:
      return HandleInput(msg, wParam, lParam, result);
  }
}

}  // namespace skinui
