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

// Shared by all windows of the process. The list does not own its managers: the constructor adds
// each and the destructor removes it.
struct Globals {
  int all_dpi = 96;
  std::vector<CPaintManagerUI*> managers;
};
Globals& G() {
  static Globals g;
  return g;
}

}  // namespace

// ---- accessors -------------------------------------------------------------------
HWND CPaintManagerUI::GetPaintWindow() const { return m_s->hWnd; }
CControlUI* CPaintManagerUI::GetRoot() const { return m_s->pRoot; }
int CPaintManagerUI::GetDPI() const { return m_s->dpi; }
// A percentage, rounded by MulDiv: 96 gives 100, 120 gives 125, 144 gives 150.
int CPaintManagerUI::GetScale() const { return MulDiv(m_s->dpi, 100, 96); }
SIZE CPaintManagerUI::GetInitSize() const { return m_s->szInit; }
// Changes only the unscaled size. GetInitSize and the window follow at the next SetDPI, which
// AttachDialog also calls.
void CPaintManagerUI::SetInitSize(int cx, int cy) { m_s->szInitRaw = {cx, cy}; }
// Unlike GetInitSize and GetCaptionRect, this is the value before scaling, as the skin wrote it.
SIZE CPaintManagerUI::GetMinInfo() const { return m_s->szMinRaw; }
RECT CPaintManagerUI::GetCaptionRect() const { return m_s->rcCaption; }
bool CPaintManagerUI::IsLayered() const { return m_s->bLayered; }
bool CPaintManagerUI::IsShowShadow() const { return m_s->bShowShadow; }
int CPaintManagerUI::GetTextRenderingHint() const { return m_s->iTextHint; }
DWORD CPaintManagerUI::GetToolTipBkColor() const { return m_s->dwTipBk; }
DWORD CPaintManagerUI::GetToolTipTextColor() const { return m_s->dwTipText; }
DWORD CPaintManagerUI::GetDefaultTextColor() const { return m_s->dwDefaultTextColor; }
CControlUI* CPaintManagerUI::GetFocus() const { return m_s->pFocus; }
const std::vector<CControlUI*>& CPaintManagerUI::GetTabStops() const { return m_s->tabStops; }
CControlUI* CPaintManagerUI::GetHot() const { return m_s->pHot; }
CControlUI* CPaintManagerUI::GetPushed() const { return m_s->pPushed; }
// Asks for a new layout as well as a repaint; a change of looks alone needs just Invalidate.
void CPaintManagerUI::NeedUpdate() { m_s->bUpdateNeeded = true; Invalidate(); }
const PixelView& CPaintManagerUI::GetCanvas() const { return m_s->canvas; }
double CPaintManagerUI::GetLastPaintMs() const { return m_s->lastPaintMs; }
int CPaintManagerUI::GetPaintCount() const { return m_s->paintCount; }

// ---- process level ---------------------------------------------------------------
void CPaintManagerUI::SetAllDPI(int dpi) {
  if (dpi <= 0) return;
  // Stored first, so windows initialized later start from this value; existing ones are then
  // changed one by one.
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
  // GetMessageW returns 0 for WM_QUIT and -1 on an error, so testing for more than 0 ends the loop
  // in both cases.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (TranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// ---- window level ----------------------------------------------------------------
CPaintManagerUI::CPaintManagerUI() : m_s(std::make_unique<State>()) { G().managers.push_back(this); }

// Order matters: the manager leaves the process list first, so SetAllDPI no longer reaches it,
// then lets go of accessibility clients, then deletes the controls while its state still exists
// for them.
CPaintManagerUI::~CPaintManagerUI() {
  auto& list = G().managers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (m_s->pAccessible) AccessibleDetach(m_s->pAccessible);
  m_s->pAccessible = nullptr;
  CControlUI* root = m_s->pRoot;
  // Cleared before the delete, so a lookup by point during the teardown finds no root instead of a
  // half-destroyed tree.
  m_s->pRoot = nullptr;
  delete root;
  ClearFonts();
  if (m_s->hShadow) ::DestroyWindow(m_s->hShadow);
  if (m_s->hToolTip) ::DestroyWindow(m_s->hToolTip);
}

// Takes over the process DPI without scaling anything yet; the scaled sizes are computed when
// AttachDialog calls SetDPI.
void CPaintManagerUI::Init(HWND hwnd) {
  m_s->hWnd = hwnd;
  m_s->dpi = G().all_dpi;
}

// Without a window, timers are refused and MessageHandler ignores its messages, while layout
// values and lookups still work.
void CPaintManagerUI::InitOffscreen() { m_s->hWnd = nullptr; }

// Takes ownership of root: it is deleted with the manager or when another root replaces it. A null
// root is refused and the current one stays.
bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (!root) return false;
  // Attaching the same root again must not delete it.
  if (m_s->pRoot && m_s->pRoot != root) delete m_s->pRoot;
  m_s->pRoot = root;
  // Emptied before the new tree is bound, so entries made while its controls join are kept.
  m_s->names.clear();
  m_s->tabStops.clear();
  root->SetManager(this, nullptr, true);
  // Without automatic DPI the window keeps its own value, but SetDPI still has to run to compute
  // the scaled sizes and resize the window.
  if (m_s->bAutoDpi) SetDPI(G().all_dpi);
  else SetDPI(m_s->dpi);
  NeedUpdate();
  return true;
}

// Null and repeated entries are ignored, so each notifier hears a notification once.
void CPaintManagerUI::AddNotifier(INotifyUI* n) {
  if (n && std::find(m_s->notifiers.begin(), m_s->notifiers.end(), n) == m_s->notifiers.end())
    m_s->notifiers.push_back(n);
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* n) {
  m_s->notifiers.erase(std::remove(m_s->notifiers.begin(), m_s->notifiers.end(), n), m_s->notifiers.end());
}

// Filters are asked in the order they were added, and the first to handle a message ends the
// search.
void CPaintManagerUI::AddMessageFilter(IMessageFilterUI* f) {
  if (f && std::find(m_s->filters.begin(), m_s->filters.end(), f) == m_s->filters.end()) m_s->filters.push_back(f);
}

void CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* f) {
  m_s->filters.erase(std::remove(m_s->filters.begin(), m_s->filters.end(), f), m_s->filters.end());
}

// Calls the handlers directly, so all have run when this returns. The mouse position is that of
// the last mouse message, not the current one.
void CPaintManagerUI::SendNotify(CControlUI* control, LPCWSTR type, WPARAM wParam, LPARAM lParam,
                                 bool) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = control;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.dwTimestamp = ::GetTickCount();
  msg.ptMouse = m_s->ptLastMouse;
  // The copy also means that a notifier added by a handler is first called for the next
  // notification.
  std::vector<INotifyUI*> list = m_s->notifiers;  // a handler may remove itself
  for (INotifyUI* n : list) n->Notify(msg);
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const {
  auto it = m_s->names.find(name);
  return it == m_s->names.end() ? nullptr : it->second;
}

// Null before a root is attached as well as when no control is hit.
CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  return m_s->pRoot ? m_s->pRoot->FindControlAt(pt) : nullptr;
}

// Searches the tree rather than the name index, so it also finds a control whose name is already
// taken elsewhere in the window.
CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const std::wstring& name) const {
  if (!parent || name.empty()) return nullptr;
  CControlUI* found = nullptr;
  parent->ForEach([&](CControlUI* c) {
    // ForEach visits every control regardless; testing found keeps the first match.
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

// The first control with a name owns the index entry. Later ones with the same name are not
// indexed, and unnamed ones never are.
void CPaintManagerUI::NameControl(CControlUI* c) {
  if (!c->GetName().empty() && !m_s->names.count(c->GetName())) m_s->names[c->GetName()] = c;
}

// Drops each pointer the manager holds to a control, and has to run while the control still
// exists, since its name is read here. No focus or leave events are sent to it.
void CPaintManagerUI::ReapControl(CControlUI* c) {
  auto it = m_s->names.find(c->GetName());
  // A control whose name was already taken is not the one indexed, so its departure must leave the
  // entry of the other in place.
  if (it != m_s->names.end() && it->second == c) m_s->names.erase(it);
  m_s->tabStops.erase(std::remove(m_s->tabStops.begin(), m_s->tabStops.end(), c), m_s->tabStops.end());
  KillTimers(c);
  if (m_s->pFocus == c) m_s->pFocus = nullptr;
  if (m_s->pHot == c) m_s->pHot = nullptr;
  if (m_s->pPushed == c) m_s->pPushed = nullptr;
  if (m_s->pTipControl == c) m_s->pTipControl = nullptr;
}

RECT CPaintManagerUI::Scale(const RECT& r) const {
  IRect s = ScaleRect(ToIRect(r), GetScale());
  return ToRECT(s);
}

// Always scales from the raw values, so going from 96 to 144 and back gives the original sizes
// without piling up rounding errors.
void CPaintManagerUI::SetDPI(int dpi) {
  if (dpi <= 0) return;
  m_s->dpi = dpi;
  int s = GetScale();
  m_s->szInit = SIZE{ScaleInt(m_s->szInitRaw.cx, s), ScaleInt(m_s->szInitRaw.cy, s)};
  m_s->rcCaption = RECT{ScaleInt(m_s->rcCaptionRaw.left, s), ScaleInt(m_s->rcCaptionRaw.top, s),
                     ScaleInt(m_s->rcCaptionRaw.right, s), ScaleInt(m_s->rcCaptionRaw.bottom, s)};
  // Fonts are made for one DPI and have to be created again at the new one.
  ClearFonts();
  m_s->shadowFor = SIZE{0, 0};
  // Only the size follows the DPI; the window keeps its position, its place in the stacking order
  // and its activation. A skin without a size leaves the window as it is.
  if (m_s->hWnd && m_s->szInit.cx > 0 && m_s->szInit.cy > 0)
    ::SetWindowPos(m_s->hWnd, nullptr, 0, 0, m_s->szInit.cx, m_s->szInit.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  NeedUpdate();
}

// Unknown names are ignored, so a skin may carry attributes this toolkit does not use.
void CPaintManagerUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (Is(name, L"size")) {
    // The rectangle parser serves for a pair as well: the first number lands in left and is the
    // width, the second in top and is the height.
    RECT r = ParseRectW(value);
    m_s->szInitRaw = SIZE{r.left, r.top};
    m_s->szInit = SIZE{Scale(r.left), Scale(r.top)};
  } else if (Is(name, L"mininfo")) {
    RECT r = ParseRectW(value);
    m_s->szMinRaw = SIZE{r.left, r.top};
  } else if (Is(name, L"caption")) {
    m_s->rcCaptionRaw = ParseRectW(value);
    m_s->rcCaption = Scale(m_s->rcCaptionRaw);
  } else if (Is(name, L"bktrans")) m_s->bLayered = ParseBool(value);
  else if (Is(name, L"showshadow")) m_s->bShowShadow = ParseBool(value);
  else if (Is(name, L"gdiplustext")) m_s->bGdiplusText = ParseBool(value);
  else if (Is(name, L"textrenderinghint")) m_s->iTextHint = _wtoi(value);
  else if (Is(name, L"autodpi")) m_s->bAutoDpi = ParseBool(value);
  else if (Is(name, L"normaltab")) m_s->bNormalTab = ParseBool(value);
  else if (Is(name, L"KillFocusSendButtonUp")) m_s->bKillFocusButtonUp = ParseBool(value);
  else if (Is(name, L"tooltipbkcolor")) m_s->dwTipBk = ParseColor(value);
  else if (Is(name, L"tooltiptextcolor")) m_s->dwTipText = ParseColor(value);
  else if (Is(name, L"defaultfontcolor")) m_s->dwDefaultTextColor = ParseColor(value);
  // sizebox, sizeboxinset, outlinetext and others: no effect here.
}

// ---- timers ------------------------------------------------------------------------
bool CPaintManagerUI::SetTimer(CControlUI* c, UINT id, UINT elapse) {
  // Timers run on the window's own message queue, so an offscreen manager has none.
  if (!m_s->hWnd || !c) return false;
  // Setting a timer that already exists restarts it with the new interval under the same native
  // number.
  for (auto& t : m_s->timers)
    if (t.control == c && t.id == id) return ::SetTimer(m_s->hWnd, t.native, elapse, nullptr) != 0;
  // Controls choose their ids independently, so two may both use 1. Each gets its own native
  // number, which WM_TIMER maps back to control and id.
  UINT_PTR native = m_s->nextTimer++;
  if (!::SetTimer(m_s->hWnd, native, elapse, nullptr)) return false;
  m_s->timers.push_back(ControlTimer{c, id, native});
  return true;
}

// An unknown pair is ignored. Returning straight after the erase matters, because the iterator is
// no longer valid.
void CPaintManagerUI::KillTimer(CControlUI* c, UINT id) {
  for (auto it = m_s->timers.begin(); it != m_s->timers.end(); ++it)
    if (it->control == c && it->id == id) {
      if (m_s->hWnd) ::KillTimer(m_s->hWnd, it->native);
      m_s->timers.erase(it);
      return;
    }
}

void CPaintManagerUI::KillTimers(CControlUI* c) {
  for (auto it = m_s->timers.begin(); it != m_s->timers.end();) {
    if (it->control == c) {
      if (m_s->hWnd) ::KillTimer(m_s->hWnd, it->native);
      // erase returns the next element, so the loop must not advance again in this branch.
      it = m_s->timers.erase(it);
    } else {
      ++it;
    }
  }
}

// Lists the controls worth announcing: those with a name, a text or a response to the mouse. Pure
// layout containers drop out, and so does the root.
std::vector<CControlUI*> CPaintManagerUI::AccessibleControls() const {
  std::vector<CControlUI*> out;
  if (!m_s->pRoot) return out;
  m_s->pRoot->ForEach([&](CControlUI* c) {
    if (c != m_s->pRoot && (!c->GetName().empty() || !c->GetText().empty() || c->IsMouseEnabled()))
      out.push_back(c);
  });
  return out;
}

// Result is written only when a filter handles the message, so answers from filters that declined
// are discarded.
bool CPaintManagerUI::PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  for (IMessageFilterUI* f : m_s->filters) {
    bool handled = false;
    LRESULT r = f->MessageHandler(msg, wParam, lParam, handled);
    if (handled) {
      result = r;
      return true;
    }
  }
  return false;
}

// Returns true when the message is dealt with and result is the answer; false leaves it to the
// window's own handler. The filters come first and can hold back any message, including paint and
// destroy.
bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  if (!m_s->hWnd) return false;
  if (PreMessageHandler(msg, wParam, lParam, result)) return true;
  switch (msg) {
    case kRepaintMsg:
      Paint();
      return true;
    // BeginPaint and EndPaint serve only to mark the window as valid; otherwise Windows would keep
    // sending WM_PAINT. The drawing itself happens in Paint.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      ::BeginPaint(m_s->hWnd, &ps);
      ::EndPaint(m_s->hWnd, &ps);
      Paint(true);
      return true;
    }
    case WM_ERASEBKGND:
      // Claims the background is erased, so Windows does not fill it before each paint and cause
      // flicker.
      result = 1;
      return true;
    case WM_SIZE:
      // A minimized window has no useful client size, so the layout waits until it is restored.
      if (wParam != SIZE_MINIMIZED) NeedUpdate();
      UpdateShadow();
      return false;
    case WM_WINDOWPOSCHANGED:
    case WM_SHOWWINDOW:
      if (msg == WM_SHOWWINDOW && !wParam) {
        if (m_s->hShadow) ::ShowWindow(m_s->hShadow, SW_HIDE);
      } else {
        // A layered window shows its finished canvas again without repainting; before the first
        // paint there is no canvas to show.
        if (msg == WM_WINDOWPOSCHANGED && m_s->bLayered && m_s->canvas.px) PresentLayered();
        UpdateShadow();
      }
      return false;
    case WM_TIMER: {
      // Windows timers repeat, so the tip timer is stopped at its first tick.
      if (wParam == kTipTimer) {
        ::KillTimer(m_s->hWnd, kTipTimer);
        m_s->tipTimer = 0;
        // The pointer may have moved on or the control may be gone since the timer started;
        // ReapControl clears both pointers in the latter case.
        if (m_s->pTipControl && m_s->pTipControl == m_s->pHot) ShowToolTip(true);
        return true;
      }
      for (const ControlTimer& t : m_s->timers)
        if (t.native == wParam) {
          // The handler may set or kill timers and so change the list, which is why the loop is
          // left right after the call. Control and id are passed by value.
          SendEvent(t.control, UIEVENT_TIMER, POINT{0, 0}, t.id);
          return true;
        }
      return false;
    }
    case WM_GETOBJECT:
      // OBJID_CLIENT is negative, and on 64-bit systems lParam may arrive without the sign
      // extended; comparing 32 bits works either way.
      if (LONG(lParam) == OBJID_CLIENT) {
        result = AccessibleGetObject(this, &m_s->pAccessible, wParam, lParam);
        // Zero means no object was handed out, so the default handling gets its turn.
        return result != 0;
      }
      return false;
    // Releases everything tied to the window while its handle is still valid. The pointers are
    // cleared so that the destructor, which runs later, does not destroy the same windows again.
    case WM_DESTROY:
      if (m_s->pAccessible) AccessibleDetach(m_s->pAccessible);
      m_s->pAccessible = nullptr;
      for (const ControlTimer& t : m_s->timers) ::KillTimer(m_s->hWnd, t.native);
      m_s->timers.clear();
      if (m_s->hShadow) ::DestroyWindow(m_s->hShadow);
      m_s->hShadow = nullptr;
      if (m_s->hToolTip) ::DestroyWindow(m_s->hToolTip);
      m_s->hToolTip = nullptr;
      return false;
    default:
      // Mouse, keyboard, cursor, capture and focus messages are sorted out there; what it does not
      // know returns false.
      return HandleInput(msg, wParam, lParam, result);
  }
}

}  // namespace skinui
