// Controls: the base control, containers and layouts, label, button, option,
// progress bar.
#include <oleacc.h>

#include <algorithm>
#include <cwchar>

#include "skincontract.h"
#include "uilib.h"
#include "uiutil.h"

namespace skinui {
namespace {

// A fixed width or height as written, kept within a range where the layout
// sums cannot overflow (no window is a million pixels wide).
int LayoutSize(LPCWSTR value) {
  // "-5" gives 0, "12px" gives 12, "2500000" gives 1000000. A number too large for long is
  // saturated by wcstol and so ends at the same limit.
  long v = wcstol(value, nullptr, 10);
  if (v < 0) return 0;
  return v > 1000000 ? 1000000 : static_cast<int>(v);
}

}  // namespace

// ---- CControlUI ------------------------------------------------------------------
CControlUI::CControlUI() = default;

// Controls are registered with the manager for names, focus, timers and tab stops, so it is told
// before the pointer goes stale.
CControlUI::~CControlUI() {
  if (m_pManager) m_pManager->ReapControl(this);
}

// Derived classes test their own name and then ask their base, so an option also answers to
// ButtonUI, LabelUI and ControlUI. Casts elsewhere rely on this chain.
bool CControlUI::IsClass(LPCWSTR name) const {
  return _wcsicmp(name, L"ControlUI") == 0 || _wcsicmp(name, GetClass()) == 0;
}

void CControlUI::SetText(const std::wstring& text) {
  if (m_sText == text) return;
  m_sText = text;
  Invalidate();
}

void CControlUI::SetBkImage(const std::wstring& image) {
  if (m_sBkImage == image) return;
  m_sBkImage = image;
  Invalidate();
}

void CControlUI::SetBkColor(DWORD argb) {
  m_dwBkColor = argb;
  Invalidate();
}

// A control counts as visible only if its ancestors are too: a button on an unselected tab page is
// not, though its own flag is set.
bool CControlUI::IsVisible() const {
  for (const CControlUI* c = this; c; c = c->m_pParent)
    if (!c->m_bVisible) return false;
  return true;
}

void CControlUI::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  m_bVisible = visible;
  if (!visible && m_pManager) {
    // Focus may sit on this control or deep inside it, hence the walk up from the focused one.
    // Without this, keys would still reach a control that is no longer shown.
    CControlUI* f = m_pManager->GetFocus();
    for (CControlUI* c = f; c; c = c->m_pParent)
      if (c == this) {
        m_pManager->SetFocus(nullptr);
        break;
      }
  }
  NeedParentUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
  if (m_bEnabled == enabled) return;
  m_bEnabled = enabled;
  // Dropping the capture means a button disabled in mid-press does not click when the mouse is
  // released.
  if (!enabled) m_uState &= ~(UISTATE_HOT | UISTATE_PUSHED | UISTATE_CAPTURED);
  Invalidate();
}

bool CControlUI::IsFocused() const { return m_pManager && m_pManager->GetFocus() == this; }

void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}

bool CControlUI::SetTimer(UINT id, UINT elapse_ms) {
  return m_pManager && m_pManager->SetTimer(this, id, elapse_ms);
}

void CControlUI::KillTimer(UINT id) {
  if (m_pManager) m_pManager->KillTimer(this, id);
}

// The manager pointer is set before Init, which needs it to register the tab stop. With init false
// only the two pointers change; nothing is named or registered.
void CControlUI::SetManager(CPaintManagerUI* pm, CControlUI* parent, bool init) {
  m_pManager = pm;
  m_pParent = parent;
  if (init && pm) {
    pm->NameControl(this);
    Init();
  }
}

void CControlUI::Init() {
  if (m_bTabSupport && m_pManager) m_pManager->AddTabStop(this);
}

// Both rectangles are invalidated: the old one to erase the control, the new one to draw it. An
// unchanged position causes no repaint.
void CControlUI::SetPos(const RECT& rc) {
  RECT old = m_rcItem;
  m_rcItem = rc;
  if (!EqualRect(&old, &rc) && m_pManager) {
    m_pManager->Invalidate(old);
    m_pManager->Invalidate(rc);
  }
}

// Describes the control to the parent's layout in scaled pixels. The scale is a percentage, 100
// without a manager: a width of 200 at 150 becomes 300.
LayoutItem CControlUI::GetLayoutItem() {
  LayoutItem it;
  it.visible = m_bVisible;
  it.floating = m_bFloat;
  int s = m_pManager ? m_pManager->GetScale() : 100;
  it.width = ScaleInt(m_cxyFixed.cx, s);
  it.height = ScaleInt(m_cxyFixed.cy, s);
  // Padding is four independent values, each scaled.
  it.padding = IRect{ScaleInt(m_rcPadding.left, s), ScaleInt(m_rcPadding.top, s),
                     ScaleInt(m_rcPadding.right, s), ScaleInt(m_rcPadding.bottom, s)};
  it.pos = ScaleRect(ToIRect(m_rcFloatPos), s);
  it.float_align = m_uFloatAlign;
  it.hcenter = m_bHorzCenter;
  it.vcenter = m_bVertCenter;
  return it;
}

// Fields are written directly, with no repaint or new layout, which suits a tree still being
// built; on a shown control use the setters. A name no class knows is kept as a custom attribute.
void CControlUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (Is(name, L"name")) m_sName = value;
  else if (Is(name, L"text")) m_sText = value;
  else if (Is(name, L"tooltip")) m_sToolTip = value;
  else if (Is(name, L"userdata")) m_sUserData = value;
  else if (Is(name, L"pos")) {
    // Sets the fixed size as well: left 10, top 20, right 110, bottom 50 gives 100 by 30. A width
    // or height attribute applied later overrides that part.
    RECT r = ParseRectW(value);
    m_rcFloatPos = r;
    m_cxyFixed.cx = r.right - r.left;
    m_cxyFixed.cy = r.bottom - r.top;
  } else if (Is(name, L"float")) m_bFloat = ParseBool(value);
  else if (Is(name, L"floatalign")) {
    // The old flags are cleared, then each word found adds its own, so "right,vcenter" sets two.
    // The search is case-sensitive, and a bare "center" matches none of them.
    m_uFloatAlign = 0;
    std::wstring v = value;
    if (v.find(L"right") != std::wstring::npos) m_uFloatAlign |= kAlignRight;
    if (v.find(L"bottom") != std::wstring::npos) m_uFloatAlign |= kAlignBottom;
    if (v.find(L"vcenter") != std::wstring::npos) m_uFloatAlign |= kAlignVCenter;
    if (v.find(L"hcenter") != std::wstring::npos) m_uFloatAlign |= kAlignHCenter;
  } else if (Is(name, L"width")) m_cxyFixed.cx = LayoutSize(value);
  else if (Is(name, L"height")) m_cxyFixed.cy = LayoutSize(value);
  else if (Is(name, L"padding")) m_rcPadding = ParseRectW(value);
  else if (Is(name, L"bkimage")) m_sBkImage = value;
  else if (Is(name, L"bkcolor")) m_dwBkColor = ParseColor(value);
  else if (Is(name, L"visible")) m_bVisible = ParseBool(value);
  else if (Is(name, L"enabled")) m_bEnabled = ParseBool(value);
  else if (Is(name, L"horzpaddingcenter")) m_bHorzCenter = ParseBool(value);
  else if (Is(name, L"vertpaddingcenter")) m_bVertCenter = ParseBool(value);
  else if (Is(name, kAttrTabSupport)) m_bTabSupport = ParseBool(value);
  else if (Is(name, L"Tag")) m_iTag = _wtoi(value);
  else m_custom[name] = value;
}

// An attribute that was not set and one set to nothing look the same to the caller.
std::wstring CControlUI::GetCustomAttribute(LPCWSTR name) const {
  auto it = m_custom.find(name);
  return it == m_custom.end() ? std::wstring() : it->second;
}

// A timer event becomes a "timer" notification with the id in wParam, which is what
// UninstallWindow::OnTimer compares. Classes that override this must pass on events they don't
// handle, or timers and focus repaints are lost.
void CControlUI::DoEvent(TEventUI& e) {
  if (e.Type == UIEVENT_TIMER && m_pManager)
    m_pManager->SendNotify(this, L"timer", e.wParam, e.lParam);
  else if (e.Type == UIEVENT_SETFOCUS || e.Type == UIEVENT_KILLFOCUS)
    Invalidate();
}

// The order is the stacking: colour, background image, state image, text on top. Derived classes
// override single steps and leave the clipping to this method.
void CControlUI::DoPaint(CRenderContext& rc, const RECT& clip) {
  RECT tmp;
  if (!IntersectRect(&tmp, &m_rcItem, &clip)) return;
  RECT old = rc.PushClip(m_rcItem);
  PaintBkColor(rc);
  PaintBkImage(rc);
  PaintStatusImage(rc);
  PaintText(rc);
  rc.PopClip(old);
}

void CControlUI::PaintBkColor(CRenderContext& rc) {
  // Zero means no background; as ARGB it is fully transparent anyway.
  if (m_dwBkColor) rc.FillRect(m_rcItem, m_dwBkColor);
}

void CControlUI::PaintBkImage(CRenderContext& rc) {
  if (!m_sBkImage.empty()) rc.DrawImageString(m_rcItem, m_sBkImage);
}

// False for an empty name or a failed draw, which lets the state painting fall back to another
// image.
bool CControlUI::DrawImage(CRenderContext& rc, const std::wstring& image) {
  return !image.empty() && rc.DrawImageString(m_rcItem, image);
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
  if (!m_bVisible || !IsMouseEnabled() || !PtInRect(&m_rcItem, pt)) return nullptr;
  return this;
}

void CControlUI::Invalidate() {
  if (m_pManager) m_pManager->Invalidate(m_rcItem);
}

void CControlUI::NeedUpdate() {
  if (m_pManager) m_pManager->NeedUpdate();
}

// There is no layout per parent: the request goes to the manager, as in NeedUpdate.
void CControlUI::NeedParentUpdate() { NeedUpdate(); }

DWORD CControlUI::GetAccRole() const { return ROLE_SYSTEM_GROUPING; }

DWORD CControlUI::GetAccState() const {
  DWORD s = 0;
  if (!IsVisible()) s |= STATE_SYSTEM_INVISIBLE;
  if (!m_bEnabled) s |= STATE_SYSTEM_UNAVAILABLE;
  if (IsFocused()) s |= STATE_SYSTEM_FOCUSED;
  if (m_bTabSupport || IsMouseEnabled()) s |= STATE_SYSTEM_FOCUSABLE;
  if (m_uState & UISTATE_HOT) s |= STATE_SYSTEM_HOTTRACKED;
  if (m_uState & UISTATE_PUSHED) s |= STATE_SYSTEM_PRESSED;
  return s;
}

// ---- containers ------------------------------------------------------------------
CContainerUI::~CContainerUI() {
  // The container owns its children; each one reports itself to the manager as it is deleted.
  for (CControlUI* c : m_items) delete c;
}

bool CContainerUI::IsClass(LPCWSTR name) const {
  return _wcsicmp(name, L"ContainerUI") == 0 || CControlUI::IsClass(name);
}

// Takes ownership, so a child may be added once and to one container only. Before the container
// has a manager the child is just stored, and SetManager reaches it later.
bool CContainerUI::Add(CControlUI* child) {
  if (!child) return false;
  m_items.push_back(child);
  if (m_pManager) child->SetManager(m_pManager, this, true);
  NeedUpdate();
  return true;
}

CControlUI* CContainerUI::GetItemAt(int i) const {
  return i >= 0 && i < int(m_items.size()) ? m_items[i] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* c) const {
  auto it = std::find(m_items.begin(), m_items.end(), c);
  return it == m_items.end() ? -1 : int(it - m_items.begin());
}

// With a manager the lookup is left to it. A tree not yet attached is walked instead, and the
// first match in layout order wins; the container itself is not a candidate.
CControlUI* CContainerUI::FindSubControl(const std::wstring& name) {
  if (m_pManager) return m_pManager->FindSubControlByName(this, name);
  CControlUI* found = nullptr;
  ForEach([&](CControlUI* c) {
    if (!found && c != this && c->GetName() == name) found = c;
  });
  return found;
}

void CContainerUI::SetManager(CPaintManagerUI* pm, CControlUI* parent, bool init) {
  // The container is named and initialised before its children get the manager. On a first attach
  // CTabLayoutUI::Init therefore hides pages that have no manager yet, and only their flags
  // change.
  CControlUI::SetManager(pm, parent, init);
  for (CControlUI* c : m_items) c->SetManager(pm, this, init);
}

RECT CContainerUI::GetInset() const {
  // Insets are raw pixels unless the layout asks for scaling with DPIInset.
  if (!m_bDpiInset || !m_pManager) return m_rcInset;
  int s = m_pManager->GetScale();
  return RECT{ScaleInt(m_rcInset.left, s), ScaleInt(m_rcInset.top, s), ScaleInt(m_rcInset.right, s),
              ScaleInt(m_rcInset.bottom, s)};
}

// Lays out the subtree: each child describes itself, LayoutChildren works out the rectangles, and
// a child that is a container repeats this from its own SetPos.
void CContainerUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  std::vector<LayoutItem> items;
  items.reserve(m_items.size());
  for (CControlUI* c : m_items) items.push_back(c->GetLayoutItem());
  std::vector<IRect> rects = LayoutChildren(GetLayoutKind(), ToIRect(rc), ToIRect(GetInset()), items);
  // Rectangles match children by index, so hidden ones need an entry as well. A hidden child keeps
  // its old position until a layout runs after it is shown.
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->IsOwnVisible()) m_items[i]->SetPos(ToRECT(rects[i]));
}

void CContainerUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (Is(name, L"inset")) m_rcInset = ParseRectW(value);
  else if (Is(name, L"DPIInset")) m_bDpiInset = ParseBool(value);
  else CControlUI::SetAttribute(name, value);
}

void CContainerUI::DoPaint(CRenderContext& rc, const RECT& clip) {
  RECT tmp;
  if (!IntersectRect(&tmp, &m_rcItem, &clip)) return;
  CControlUI::DoPaint(rc, clip);
  RECT old = rc.PushClip(m_rcItem);
  // Children are painted in list order, so a later one covers an earlier one. They get the clipped
  // area, and those outside it return at once.
  for (CControlUI* c : m_items)
    if (c->IsOwnVisible()) c->DoPaint(rc, tmp);
  rc.PopClip(old);
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
  if (!m_bVisible || !PtInRect(&m_rcItem, pt)) return nullptr;
  // Searched backwards, because the last child painted lies on top and should get the mouse. If no
  // child takes the point, the container itself may.
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    if (CControlUI* c = (*it)->FindControlAt(pt)) return c;
  return CControlUI::FindControlAt(pt);
}

// Visits the container first, then its children in order. The callback must not add or remove
// children, as that would break the loop over m_items.
void CContainerUI::ForEach(const std::function<void(CControlUI*)>& fn) {
  fn(this);
  for (CControlUI* c : m_items) c->ForEach(fn);
}

bool CVerticalLayoutUI::IsClass(LPCWSTR name) const {
  return _wcsicmp(name, L"VerticalLayoutUI") == 0 || CContainerUI::IsClass(name);
}

bool CHorizontalLayoutUI::IsClass(LPCWSTR name) const {
  return _wcsicmp(name, L"HorizontalLayoutUI") == 0 || CContainerUI::IsClass(name);
}

bool CTabLayoutUI::IsClass(LPCWSTR name) const {
  return _wcsicmp(name, L"TabLayoutUI") == 0 || CContainerUI::IsClass(name);
}

void CTabLayoutUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  // Stored unchecked, since the pages may not have been added yet; Init checks the range.
  if (Is(name, L"selectedid")) m_iCurSel = _wtoi(value);
  else CContainerUI::SetAttribute(name, value);
}

// An index out of range falls back to the first page. Then exactly the chosen page is made
// visible, whatever the pages' own visible attributes said.
void CTabLayoutUI::Init() {
  CContainerUI::Init();
  if (m_iCurSel < 0 || m_iCurSel >= int(m_items.size())) m_iCurSel = 0;
  for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->SetVisible(int(i) == m_iCurSel);
}

// An invalid index changes nothing and gives false.
bool CTabLayoutUI::SelectItem(int index, bool notify) {
  if (index < 0 || index >= int(m_items.size())) return false;
  int old = m_iCurSel;
  m_iCurSel = index;
  for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->SetVisible(int(i) == index);
  // The new page was skipped by SetPos while hidden, so its position may be out of date and a
  // layout has to follow.
  NeedUpdate();
  // Only a real change is notified, with the new index in wParam and the old one in lParam.
  if (notify && m_pManager && old != index)
    m_pManager->SendNotify(this, L"tabselect", WPARAM(index), LPARAM(old));
  return true;
}

// Null or a control that is not a direct child has no index here and gives false.
bool CTabLayoutUI::SelectItem(CControlUI* control, bool notify) {
  int i = GetItemIndex(control);
  return i >= 0 && SelectItem(i, notify);
}

// ---- label ---------------------------------------------------------------------
bool CLabelUI::IsClass(LPCWSTR name) const {
  return _wcsicmp(name, L"LabelUI") == 0 || CControlUI::IsClass(name);
}

void CLabelUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (Is(name, L"font")) m_iFont = _wtoi(value);
  else if (Is(name, L"textcolor")) m_dwTextColor = ParseColor(value);
  else if (Is(name, L"disabledtextcolor")) m_dwDisabledTextColor = ParseColor(value);
  else if (Is(name, L"textpadding")) m_rcTextPadding = ParseRectW(value);
  else if (Is(name, L"autocalcwidth")) m_bAutoCalcWidth = ParseBool(value);
  else if (Is(name, L"align") || Is(name, L"valign")) {
    std::wstring v = value;
    auto has = [&](const wchar_t* w) { return v.find(w) != std::wstring::npos; };
    // DT_LEFT and DT_TOP are zero in Win32, so left and top work by clearing the opposite bits;
    // adding the flag alone would do nothing.
    if (has(L"left")) m_uTextStyle = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    if (has(L"right")) m_uTextStyle = (m_uTextStyle & ~(DT_CENTER | DT_LEFT)) | DT_RIGHT;
    // "vcenter" contains "center": without the second test a purely vertical setting would also
    // centre the text horizontally.
    if (has(L"center") && !has(L"vcenter")) m_uTextStyle = (m_uTextStyle & ~DT_RIGHT) | DT_CENTER;
    if (has(L"top")) m_uTextStyle = (m_uTextStyle & ~(DT_VCENTER | DT_BOTTOM)) | DT_TOP;
    if (has(L"bottom")) m_uTextStyle = (m_uTextStyle & ~DT_VCENTER) | DT_BOTTOM;
    if (has(L"vcenter")) m_uTextStyle = (m_uTextStyle & ~DT_BOTTOM) | DT_VCENTER;
  } else if (Is(name, L"vcenter")) {
    if (ParseBool(value)) m_uTextStyle = (m_uTextStyle & ~DT_BOTTOM) | DT_VCENTER;
  } else if (Is(name, L"wordbreak")) {
    // Lines broken at words inside the rectangle (a longer message).
    if (ParseBool(value)) m_uTextStyle = (m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK;
    else m_uTextStyle = (m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE;
  } else if (Is(name, L"endellipsis")) {
    if (ParseBool(value)) m_uTextStyle |= DT_END_ELLIPSIS;
    else m_uTextStyle &= ~DT_END_ELLIPSIS;
  } else CControlUI::SetAttribute(name, value);
}

void CLabelUI::SetText(const std::wstring& text) {
  if (m_sText == text) return;
  m_sText = text;
  // With automatic width a new text changes the label's size, so its siblings may have to move;
  // otherwise a repaint is enough.
  if (m_bAutoCalcWidth) NeedParentUpdate();
  Invalidate();
}

RECT CLabelUI::GetTextPadding() const {
  int s = m_pManager ? m_pManager->GetScale() : 100;
  return RECT{ScaleInt(m_rcTextPadding.left, s), ScaleInt(m_rcTextPadding.top, s),
              ScaleInt(m_rcTextPadding.right, s), ScaleInt(m_rcTextPadding.bottom, s)};
}

// Automatic width replaces the fixed one: a text measured at 80 pixels with scaled paddings of 10
// on both sides gives 100. Without a manager nothing can be measured and the fixed width stays.
LayoutItem CLabelUI::GetLayoutItem() {
  LayoutItem it = CControlUI::GetLayoutItem();
  if (m_bAutoCalcWidth && m_pManager) {
    RECT p = GetTextPadding();
    it.width = m_pManager->MeasureText(m_sText, m_iFont).cx + p.left + p.right;
  }
  return it;
}

void CLabelUI::PaintText(CRenderContext& rc) {
  if (m_sText.empty()) return;
  RECT p = GetTextPadding();
  RECT r{m_rcItem.left + p.left, m_rcItem.top + p.top, m_rcItem.right - p.right,
         m_rcItem.bottom - p.bottom};
  DWORD color = m_bEnabled ? m_dwTextColor : m_dwDisabledTextColor;
  rc.DrawText(r, m_sText, CurrentFont(), color, m_uTextStyle);
}

DWORD CLabelUI::GetAccRole() const { return ROLE_SYSTEM_STATICTEXT; }

// ---- button --------------------------------------------------------------------
CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

bool CButtonUI::IsClass(LPCWSTR name) const {
  return _wcsicmp(name, L"ButtonUI") == 0 || CLabelUI::IsClass(name);
}

void CButtonUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (Is(name, L"normalimage")) m_sNormalImage = value;
  else if (Is(name, L"hotimage")) m_sHotImage = value;
  else if (Is(name, L"pushedimage")) m_sPushedImage = value;
  else if (Is(name, L"focusedimage")) m_sFocusedImage = value;
  else if (Is(name, L"disabledimage")) m_sDisabledImage = value;
  else if (Is(name, L"hottextcolor")) m_dwHotTextColor = ParseColor(value);
  else if (Is(name, L"pushedtextcolor")) m_dwPushedTextColor = ParseColor(value);
  else if (Is(name, L"hotfont")) m_iHotFont = _wtoi(value);
  else CLabelUI::SetAttribute(name, value);
}

int CButtonUI::CurrentFont() const {
  // A negative hot font means none is set.
  if ((m_uState & UISTATE_HOT) && m_iHotFont >= 0 && m_bEnabled) return m_iHotFont;
  return m_iFont;
}

void CButtonUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
}

// The common end of mouse and keyboard activation. Hidden, disabled or unattached buttons refuse,
// and the result tells an override such as COptionUI's whether the click went out.
bool CButtonUI::Activate() {
  if (!IsVisible() || !IsEnabled() || !m_pManager) return false;
  m_pManager->SendNotify(this, L"click");
  return true;
}

void CButtonUI::DoEvent(TEventUI& e) {
  switch (e.Type) {
    case UIEVENT_BUTTONDOWN:
    // Windows delivers the second press of a fast pair as a double click, so it has to count as a
    // press or every other quick click would be lost.
    case UIEVENT_DBLCLICK:
      if (PtInRect(&m_rcItem, e.ptMouse) && m_bEnabled) {
        m_uState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // While the press is held, leaving the button lifts it and coming back pushes it down again;
      // the capture flag remembers where the press began.
      if (m_uState & UISTATE_CAPTURED) {
        bool in = PtInRect(&m_rcItem, e.ptMouse) != 0;
        unsigned s = in ? (m_uState | UISTATE_PUSHED) : (m_uState & ~UISTATE_PUSHED);
        if (s != m_uState) {
          m_uState = s;
          Invalidate();
        }
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uState & UISTATE_CAPTURED) {
        bool in = PtInRect(&m_rcItem, e.ptMouse) != 0;
        m_uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        // The click fires only if the release is inside as well, so a press can be abandoned by
        // dragging away. The state is cleared first, so handlers see a button that is no longer
        // pushed.
        if (in) Activate();
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (m_bEnabled) {
        m_uState |= UISTATE_HOT;
        if (m_iHotFont >= 0 && m_bAutoCalcWidth) NeedParentUpdate();
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      if (m_uState & UISTATE_HOT) {
        m_uState &= ~UISTATE_HOT;
        Invalidate();
      }
      return;
    case UIEVENT_KEYDOWN:
      // Keys activate at once, on the way down, without passing through the pushed state.
      if (e.wParam == VK_SPACE || e.wParam == VK_RETURN) Activate();
      return;
    default:
      CLabelUI::DoEvent(e);
  }
}

// Disabled beats pushed, pushed beats hot, hot beats focused. A state whose image is missing or
// cannot be drawn uses the normal image, so a skin may supply just that one.
void CButtonUI::PaintStatusImage(CRenderContext& rc) {
  if (!m_bEnabled) {
    if (DrawImage(rc, m_sDisabledImage)) return;
  } else if (m_uState & UISTATE_PUSHED) {
    if (DrawImage(rc, m_sPushedImage)) return;
  } else if (m_uState & UISTATE_HOT) {
    if (DrawImage(rc, m_sHotImage)) return;
  } else if (IsFocused()) {
    if (DrawImage(rc, m_sFocusedImage)) return;
  }
  DrawImage(rc, m_sNormalImage);
}

DWORD CButtonUI::GetAccRole() const { return ROLE_SYSTEM_PUSHBUTTON; }

// ---- option --------------------------------------------------------------------
bool COptionUI::IsClass(LPCWSTR name) const {
  return _wcsicmp(name, L"OptionUI") == 0 || CButtonUI::IsClass(name);
}

void COptionUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (Is(name, L"selected")) m_bSelected = ParseBool(value);
  else if (Is(name, L"group")) m_sGroup = value;
  else if (Is(name, L"selectedimage")) m_sSelectedImage = value;
  else if (Is(name, L"selectedhotimage")) m_sSelectedHotImage = value;
  else if (Is(name, L"selectedpushedimage")) m_sSelectedPushedImage = value;
  else CButtonUI::SetAttribute(name, value);
}

// Selecting an option in a group clears the others of that group in the whole tree, not just among
// its siblings. With A selected, selecting B sends selectchanged for A, then for B. The nested
// call passes false and so does not search again.
void COptionUI::Selected(bool selected, bool notify) {
  if (m_bSelected == selected) return;
  m_bSelected = selected;
  if (selected && !m_sGroup.empty() && m_pManager && m_pManager->GetRoot()) {
    m_pManager->GetRoot()->ForEach([&](CControlUI* c) {
      if (c != this && c->IsClass(L"OptionUI")) {
        auto* o = static_cast<COptionUI*>(c);
        if (o->m_sGroup == m_sGroup && o->m_bSelected) o->Selected(false, notify);
      }
    });
  }
  Invalidate();
  if (notify && m_pManager) m_pManager->SendNotify(this, L"selectchanged");
}

// The click notification goes out before the selection changes: a click handler still sees the old
// state, a selectchanged handler the new one. A click toggles an option without a group; in a
// group it can only select.
bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  Selected(m_sGroup.empty() ? !m_bSelected : true, true);
  return true;
}

void COptionUI::PaintStatusImage(CRenderContext& rc) {
  // A selected option tries its pushed and hot images, then the plain selected one. If none can be
  // drawn it looks like an ordinary button.
  if (!m_bSelected) return CButtonUI::PaintStatusImage(rc);
  if ((m_uState & UISTATE_PUSHED) && DrawImage(rc, m_sSelectedPushedImage)) return;
  if ((m_uState & UISTATE_HOT) && DrawImage(rc, m_sSelectedHotImage)) return;
  if (DrawImage(rc, m_sSelectedImage)) return;
  CButtonUI::PaintStatusImage(rc);
}

DWORD COptionUI::GetAccRole() const { return ROLE_SYSTEM_CHECKBUTTON; }

DWORD COptionUI::GetAccState() const {
  return CButtonUI::GetAccState() | (m_bSelected ? STATE_SYSTEM_CHECKED : 0);
}

// ---- progress ------------------------------------------------------------------
bool CProgressUI::IsClass(LPCWSTR name) const {
  return _wcsicmp(name, L"ProgressUI") == 0 || CLabelUI::IsClass(name);
}

void CProgressUI::SetValue(int v) {
  // Values outside the range are ignored, not clamped: with a maximum of 100, setting 101 at 98
  // leaves 98.
  if (v < m_nMin || v > m_nMax || v == m_nValue) return;
  m_nValue = v;
  Invalidate();
}

void CProgressUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (Is(name, L"min")) m_nMin = _wtoi(value);
  else if (Is(name, L"max")) m_nMax = _wtoi(value);
  else if (Is(name, L"value")) m_nValue = _wtoi(value);
  else if (Is(name, L"foreimage")) m_sForeImage = value;
  else CLabelUI::SetAttribute(name, value);
}

void CProgressUI::PaintStatusImage(CRenderContext& rc) {
  // An empty or reversed range draws nothing, which also keeps the division below away from zero.
  if (m_sForeImage.empty() || m_nMax <= m_nMin) return;
  int w = m_rcItem.right - m_rcItem.left;
  // In a range of 0 to 100, value 25 on a bar 400 pixels wide fills 100. The product is taken in
  // long long so that wide ranges do not overflow int.
  int fill = int((long long)(m_nValue - m_nMin) * w / (m_nMax - m_nMin));
  if (fill <= 0) return;
  RECT r = m_rcItem;
  r.right = r.left + fill;
  RECT old = rc.PushClip(r);
  // The image is drawn into the filled part only, not across the whole bar.
  rc.DrawImageString(r, m_sForeImage);
  rc.PopClip(old);
}

// The raw value, not a percentage of the range.
std::wstring CProgressUI::GetAccValue() const { return std::to_wstring(m_nValue); }

DWORD CProgressUI::GetAccRole() const { return ROLE_SYSTEM_PROGRESSBAR; }

}  // namespace skinui
