// Single-line text editor drawn by the toolkit (a layered window cannot host
// a native child edit): caret, selection, clipboard, horizontal scrolling.
#include <oleacc.h>

#include <algorithm>

#include "uilib.h"
#include "uiutil.h"
#include "winhandles.h"

namespace skinui {
namespace {
// Tells the caret's ticks from other timers; DoEvent passes those on to the base class.
constexpr UINT kCaretTimer = 0x7FFF0001;
// The high bit means the key is down. GetKeyState reflects the moment of the message being
// handled, not the present instant.
bool CtrlDown() { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }
bool ShiftDown() { return (::GetKeyState(VK_SHIFT) & 0x8000) != 0; }
}  // namespace

CRichEditUI::CRichEditUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT; }

bool CRichEditUI::IsClass(LPCWSTR name) const {
  return _wcsicmp(name, L"RichEditUI") == 0 || CLabelUI::IsClass(name);
}

// A maxchar of 0 or one that isn't a number becomes 1. The limit applies to later SetText and
// ReplaceSel calls; text already present isn't cut. Names not handled here go to the label.
void CRichEditUI::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (Is(name, L"wanttab")) m_bWantTab = ParseBool(value);
  else if (Is(name, L"wantreturn")) m_bWantReturn = ParseBool(value);
  else if (Is(name, L"CaretFollowTextColor")) m_bCaretFollowTextColor = ParseBool(value);
  else if (Is(name, L"RichEditDpiTextPadding")) m_bDpiTextPadding = ParseBool(value);
  else if (Is(name, L"autoselall")) m_bAutoSelAll = ParseBool(value);
  else if (Is(name, L"readonly")) m_bReadOnly = ParseBool(value);
  else if (Is(name, L"maxchar")) m_iLimit = std::max(1, _wtoi(value));
  else if (Is(name, L"normalimage")) m_sNormalImage = value;
  else if (Is(name, L"hotimage")) m_sHotImage = value;
  else if (Is(name, L"focusedimage")) m_sFocusedImage = value;
  else if (Is(name, L"disabledimage")) m_sDisabledImage = value;
  else if (Is(name, L"text")) {
    CLabelUI::SetAttribute(name, value);
    // The base class changes the text without knowing of the caret, so both indices are moved to
    // the new end; old ones could lie beyond it.
    m_iCaret = m_iAnchor = int(m_sText.size());
  } else CLabelUI::SetAttribute(name, value);
}

// Hit testing, scrolling and painting all take the padding from here; if one used another value,
// clicks would miss the drawn characters.
RECT CRichEditUI::GetEditTextPadding() const {
  return m_bDpiTextPadding ? GetTextPadding() : m_rcTextPadding;
}

// Cuts text to the limit, where ReplaceSel would refuse it, and sends no textchanged notification.
void CRichEditUI::SetText(const std::wstring& text) {
  m_sText = text.substr(0, size_t(m_iLimit));
  m_iCaret = m_iAnchor = int(m_sText.size());
  m_iScroll = 0;
  EnsureCaretVisible();
  Invalidate();
}

// A negative or too large end means the end of the text, so SetSel(0, -1) selects everything. The
// caret may lie before the anchor: for "hello", SetSel(9, 2) gives anchor 5 and caret 2.
void CRichEditUI::SetSel(int start, int end) {
  int n = int(m_sText.size());
  if (start < 0) start = 0;
  if (end < 0 || end > n) end = n;
  m_iAnchor = std::min(start, n);
  m_iCaret = end;
  EnsureCaretVisible();
  Invalidate();
}

// Typing, pasting and deleting all come through here, so the read-only and length rules hold for
// each.
void CRichEditUI::ReplaceSel(const std::wstring& text) {
  if (m_bReadOnly) return;
  int a = GetSelStart(), b = GetSelEnd();
  std::wstring t = m_sText.substr(0, a) + text + m_sText.substr(b);
  // Too long an insertion is refused whole, not shortened: with 8 characters, a limit of 10 and no
  // selection, pasting 3 changes nothing.
  if (int(t.size()) > m_iLimit) return;
  m_sText = t;
  m_iCaret = m_iAnchor = a + int(text.size());
  EnsureCaretVisible();
  Invalidate();
  // Sent last, when text, caret and scroll agree again, because the receiver may read or change
  // them.
  if (m_pManager) m_pManager->SendNotify(this, L"textchanged");
}

// Finds the character boundary nearest to x, by measuring ever longer prefixes. With boundaries at
// 0, 10 and 20, position 14 gives index 1 and 16 gives index 2.
int CRichEditUI::HitChar(int x) {
  if (!m_pManager) return 0;
  RECT p = GetEditTextPadding();
  int rel = x - (m_rcItem.left + p.left) + m_iScroll;
  int best = 0, bestDist = INT_MAX;
  for (int i = 0; i <= int(m_sText.size()); ++i) {
    int cx = i ? m_pManager->MeasureText(m_sText.substr(0, i), m_iFont, m_sText).cx : 0;
    int d = std::abs(cx - rel);
    if (d < bestDist) best = i, bestDist = d;
    // Leaves at the first boundary right of the point, but only after comparing it, since it may
    // be the nearer one.
    if (cx > rel) break;
  }
  return best;
}

void CRichEditUI::EnsureCaretVisible() {
  if (!m_pManager) return;
  RECT p = GetEditTextPadding();
  int width = (m_rcItem.right - m_rcItem.left) - p.left - p.right;
  // Without a usable width, as before the first layout, there is nothing to scroll within.
  if (width <= 2) return;
  int cx = m_pManager->MeasureText(m_sText.substr(0, m_iCaret), m_iFont, m_sText).cx;
  int total = m_pManager->MeasureText(m_sText, m_iFont).cx;
  // Two pixels are kept for the caret. In a width of 100, a caret at 150 sets the scroll to 52 and
  // shows at 98.
  if (cx - m_iScroll > width - 2) m_iScroll = cx - width + 2;
  if (cx - m_iScroll < 0) m_iScroll = cx;
  // Pulls the text back after deletions so no gap stays at the right: a total of 120 in a width of
  // 100 allows a scroll of 22 at most, and text that fits allows none.
  m_iScroll = std::max(0, std::min(m_iScroll, std::max(0, total - width + 2)));
}

// Clamps the position, so key handlers can pass one less than 0 or one more than the length.
// Without extend the selection collapses to the caret. The caret is switched on so it shows at
// once after a move.
void CRichEditUI::CaretMoved(bool extend, int pos) {
  m_iCaret = std::max(0, std::min(pos, int(m_sText.size())));
  if (!extend) m_iAnchor = m_iCaret;
  m_bCaretOn = true;
  EnsureCaretVisible();
  Invalidate();
}

// True only when the clipboard has accepted the text, which cutting relies on. Without a selection
// the clipboard keeps its old content.
bool CRichEditUI::Copy() {
  if (GetSelStart() == GetSelEnd() || !m_pManager) return false;
  std::wstring sel = m_sText.substr(GetSelStart(), GetSelEnd() - GetSelStart());
  if (!::OpenClipboard(m_pManager->GetPaintWindow())) return false;
  ::EmptyClipboard();
  // SetClipboardData requires movable memory, and the extra character holds the terminating zero.
  zin::UniqueGlobal mem(::GlobalAlloc(GMEM_MOVEABLE, (sel.size() + 1) * sizeof(wchar_t)));
  bool ok = false;
  if (mem) {
    if (void* p = ::GlobalLock(mem.get())) {
      memcpy(p, sel.c_str(), (sel.size() + 1) * sizeof(wchar_t));
      ::GlobalUnlock(mem.get());
      ok = ::SetClipboardData(CF_UNICODETEXT, mem.get()) != nullptr;
    }
    // The clipboard owns the memory once it has accepted it.
    if (ok) mem.release();
  }
  ::CloseClipboard();
  return ok;
}

bool CRichEditUI::Paste() {
  if (!m_pManager || !::OpenClipboard(m_pManager->GetPaintWindow())) return false;
  std::wstring text;
  if (HANDLE h = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const wchar_t* p = static_cast<const wchar_t*>(::GlobalLock(h))) {
      // Copied before the clipboard is closed, since the handle belongs to the clipboard and may
      // not be used afterwards. For the same reason it is unlocked but not freed.
      text = p;
      ::GlobalUnlock(h);
    }
  }
  ::CloseClipboard();
  // One line only: stop at the first line break; tabs are dropped.
  size_t nl = text.find_first_of(L"\r\n");
  // "ab", a tab, "c" and a line break with more text gives "abc". Text that begins with a line
  // break leaves nothing, and Paste returns false.
  if (nl != std::wstring::npos) text.resize(nl);
  text.erase(std::remove(text.begin(), text.end(), L'\t'), text.end());
  if (text.empty()) return false;
  ReplaceSel(text);
  return true;
}

void CRichEditUI::DoEvent(TEventUI& e) {
  switch (e.Type) {
    case UIEVENT_SETFOCUS:
      m_bCaretOn = true;
      // A blink time of 0 means the system call failed, so 530 ms is used.
      if (m_pManager) m_pManager->SetTimer(this, kCaretTimer, ::GetCaretBlinkTime() ? ::GetCaretBlinkTime() : 530);
      if (m_bAutoSelAll) SetSel(0, -1);
      Invalidate();
      return;
    case UIEVENT_KILLFOCUS:
      m_bCaretOn = false;
      // Losing focus also ends a drag, as the button release may go elsewhere.
      m_bMouseSelecting = false;
      if (m_pManager) m_pManager->KillTimer(this, kCaretTimer);
      Invalidate();
      return;
    case UIEVENT_TIMER:
      if (e.wParam == kCaretTimer) {
        m_bCaretOn = !m_bCaretOn;
        Invalidate();
        return;
      }
      break;
    case UIEVENT_MOUSEENTER:
      m_uState |= UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_uState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_BUTTONDOWN:
      if (!m_bEnabled) return;
      m_bMouseSelecting = true;
      // With Shift the anchor stays, so the selection runs from its old start to the click.
      // Dragging extends in the same way.
      CaretMoved((e.wKeyState & MK_SHIFT) != 0, HitChar(e.ptMouse.x));
      return;
    case UIEVENT_DBLCLICK:
      if (m_bEnabled) SetSel(0, -1);
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_bMouseSelecting) CaretMoved(true, HitChar(e.ptMouse.x));
      return;
    case UIEVENT_BUTTONUP:
      m_bMouseSelecting = false;
      return;
    case UIEVENT_KEYDOWN: {
      if (!m_bEnabled) return;
      bool shift = ShiftDown(), ctrl = CtrlDown();
      switch (e.wParam) {
        case VK_LEFT:
          // With a selection and no Shift, the arrow only collapses it to that side; the caret
          // doesn't go a character further.
          if (!shift && GetSelStart() != GetSelEnd()) CaretMoved(false, GetSelStart());
          else CaretMoved(shift, m_iCaret - 1);
          return;
        case VK_RIGHT:
          if (!shift && GetSelStart() != GetSelEnd()) CaretMoved(false, GetSelEnd());
          else CaretMoved(shift, m_iCaret + 1);
          return;
        case VK_HOME: CaretMoved(shift, 0); return;
        case VK_END: CaretMoved(shift, int(m_sText.size())); return;
        case VK_DELETE:
          // With nothing selected, the caret steps over one character while the anchor stays,
          // which makes that character the selection ReplaceSel removes. Backspace does the same
          // to the left.
          if (GetSelStart() == GetSelEnd()) m_iCaret = std::min(m_iCaret + 1, int(m_sText.size()));
          ReplaceSel(L"");
          return;
        case VK_BACK:
          if (GetSelStart() == GetSelEnd()) m_iCaret = std::max(m_iCaret - 1, 0);
          ReplaceSel(L"");
          return;
        case 'A': if (ctrl) SetSel(0, -1); return;
        case 'C': if (ctrl) Copy(); return;
        // The text is deleted only if the copy succeeded, so a busy clipboard doesn't lose it.
        case 'X': if (ctrl && Copy()) ReplaceSel(L""); return;
        case 'V': if (ctrl) Paste(); return;
        default: return;
      }
    }
    case UIEVENT_CHAR: {
      wchar_t ch = wchar_t(e.wParam);
      // Control characters (Backspace, Tab, Enter, Ctrl+letters) are keys, not text.
      if (ch < 32 || ch == 127 || !m_bEnabled) return;
      ReplaceSel(std::wstring(1, ch));
      return;
    }
    default:
      break;
  }
  CLabelUI::DoEvent(e);
}

// Disabled comes before focused, focused before hot. A state whose image can't be drawn falls
// through to the next, ending at the normal image.
void CRichEditUI::PaintStatusImage(CRenderContext& rc) {
  if (!m_bEnabled && DrawImage(rc, m_sDisabledImage)) return;
  if (IsFocused() && DrawImage(rc, m_sFocusedImage)) return;
  if ((m_uState & UISTATE_HOT) && DrawImage(rc, m_sHotImage)) return;
  DrawImage(rc, m_sNormalImage);
}

void CRichEditUI::PaintText(CRenderContext& rc) {
  if (!m_pManager) return;
  RECT p = GetEditTextPadding();
  RECT r{m_rcItem.left + p.left, m_rcItem.top + p.top, m_rcItem.right - p.right,
         m_rcItem.bottom - p.bottom};
  // Keeps scrolled text, selection and caret out of the padding. Every path from here on must
  // reach PopClip.
  RECT old = rc.PushClip(r);
  int x0 = r.left - m_iScroll;
  int fh = m_pManager->MeasureText(L"Ag", m_iFont, m_sText).cy;
  int cy = (r.top + r.bottom) / 2;
  if (IsFocused() && GetSelStart() != GetSelEnd()) {
    int a = m_pManager->MeasureText(m_sText.substr(0, GetSelStart()), m_iFont, m_sText).cx;
    int b = m_pManager->MeasureText(m_sText.substr(0, GetSelEnd()), m_iFont, m_sText).cx;
    // Painted before the text so the letters lie on top. The alpha 0x66 is 40 percent, and
    // subtracting fh / 2 before adding fh keeps the full height when fh is odd.
    rc.FillRect(RECT{x0 + a, cy - fh / 2, x0 + b, cy - fh / 2 + fh}, 0x6651DB9E);
  }
  if (!m_sText.empty()) {
    // Wide enough for the whole text, so the clip, not the layout rectangle, decides what is cut
    // off.
    RECT tr{x0, r.top, std::max<LONG>(r.right, x0 + m_pManager->MeasureText(m_sText, m_iFont).cx + 4),
            r.bottom};
    rc.DrawText(tr, m_sText, m_iFont, m_bEnabled ? m_dwTextColor : m_dwDisabledTextColor,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
  if (IsFocused() && m_bCaretOn) {
    int cx = x0 + m_pManager->MeasureText(m_sText.substr(0, m_iCaret), m_iFont, m_sText).cx;
    // At least one pixel, so the caret can't vanish at small scales.
    int w = std::max(1, m_pManager->Scale(1));
    DWORD color = m_bCaretFollowTextColor ? m_dwTextColor : 0xFF000000;
    rc.FillRect(RECT{cx, cy - fh / 2, cx + w, cy - fh / 2 + fh}, color);
  }
  rc.PopClip(old);
}

std::wstring CRichEditUI::GetAccValue() const { return m_sText; }

DWORD CRichEditUI::GetAccRole() const { return ROLE_SYSTEM_TEXT; }

}  // namespace skinui
