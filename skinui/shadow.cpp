// The drop shadow (a layered window just below the main one) and the
// tooltip window.
#include "fontpick.h"
#include "uilib.h"
#include "uilib_internal.h"

namespace skinui {
namespace {

// Draws two helper windows for a main window: its drop shadow and its tooltip. UpdateShadow keeps
// a shadow picture in the manager's state, copies it into a temporary bitmap and hands that to the
// layered window, so the shadow needs no paint handler. ShowToolTip stores the text as the window
// title and sizes the window; TipProc then reads that title back on WM_PAINT and takes colours,
// scale and font face from the manager in GWLP_USERDATA. Both windows are created on first use and
// afterwards hidden or shown again.
LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    auto* pm = reinterpret_cast<CPaintManagerUI*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    // The manager is stored only after the window is created, so without one the tip falls back to
    // black on white.
    DWORD bk = pm ? pm->GetToolTipBkColor() : 0xFFFFFFFF, fg = pm ? pm->GetToolTipTextColor() : 0xFF000000;
    // Turns 0xAARRGGBB into a COLORREF and drops alpha: 0xFF112233 becomes RGB(0x11, 0x22, 0x33).
    auto cr = [](DWORD c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); };
    ::FillRect(dc, &rc, zin::UniqueGdi<HBRUSH>(::CreateSolidBrush(cr(bk))).get());
    ::FrameRect(dc, &rc, zin::UniqueGdi<HBRUSH>(::CreateSolidBrush(RGB(0xD9, 0xD9, 0xD9))).get());
    int px = pm ? pm->Scale(12) : 12;
    wchar_t text[256] = {};
    ::GetWindowTextW(hwnd, text, 256);
    const TFontInfo* f0 = pm ? pm->GetFontInfo(0) : nullptr;
    std::wstring face = FontFamilyFor(f0 ? f0->face : L"微软雅黑", text);
    zin::UniqueGdi<HFONT> f(::CreateFontW(-px, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                          CLEARTYPE_QUALITY, 0, face.c_str()));
    // The old font must go back into the DC before f is destroyed, because GDI cannot delete a
    // selected font.
    HGDIOBJ old = ::SelectObject(dc, f.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, cr(fg));
    ::DrawTextW(dc, text, -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::EndPaint(hwnd, &ps);
    return 0;
  }
  // Lets the mouse reach the window underneath, so the tip does not take hover from the control.
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterHelperClass(const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{sizeof wc};
  // Makes repeated calls harmless: the first registration of a name stays in force.
  if (::GetClassInfoExW(CPaintManagerUI::GetInstance(), name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.lpszClassName = name;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  ::RegisterClassExW(&wc);
}

}  // namespace

// ---- shadow --------------------------------------------------------------------------
void CPaintManagerUI::UpdateShadow() {
  if (!m_s->bShowShadow || !m_s->hWnd) return;
  bool show = ::IsWindowVisible(m_s->hWnd) && !::IsIconic(m_s->hWnd);
  if (!show) {
    if (m_s->hShadow) ::ShowWindow(m_s->hShadow, SW_HIDE);
    return;
  }
  RegisterHelperClass(L"SkinUIShadow", ::DefWindowProcW);
  if (!m_s->hShadow) {
    m_s->hShadow = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                  L"SkinUIShadow", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetInstance(), nullptr);
    if (!m_s->hShadow) return;
  }
  RECT wr;
  ::GetWindowRect(m_s->hWnd, &wr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  int radius = Scale(14), offset = Scale(3);
  // A move reuses the cached picture; only a new window size rebuilds it.
  if (m_s->shadowFor.cx != w || m_s->shadowFor.cy != h) {
    MakeShadow(&m_s->shadowPic, w, h, radius, Scale(6), 0x58000000);
    m_s->shadowFor = SIZE{w, h};
  }
  Dib dib = MakeDib(m_s->shadowPic.width, m_s->shadowPic.height);
  if (!dib) return;
  memcpy(dib.px, m_s->shadowPic.px.data(), m_s->shadowPic.px.size() * 4);
  // At 100 % the radius is 14 and the offset 3, so a window at (100, 100) puts the shadow at (86,
  // 89).
  POINT dst{wr.left - radius, wr.top - radius + offset}, src{0, 0};
  SIZE size{m_s->shadowPic.width, m_s->shadowPic.height};
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::UpdateLayeredWindow(m_s->hShadow, zin::UniqueWindowDC(nullptr).get(), &dst, &size, dib.dc.get(), &src, 0, &bf,
                        ULW_ALPHA);
  // Just below the window in the z-order.
  ::SetWindowPos(m_s->hShadow, m_s->hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// ---- tooltips --------------------------------------------------------------------------
void CPaintManagerUI::ShowToolTip(bool show) {
  if (!show) {
    if (m_s->tipTimer && m_s->hWnd) ::KillTimer(m_s->hWnd, kTipTimer);
    m_s->tipTimer = 0;
    if (m_s->hToolTip) ::ShowWindow(m_s->hToolTip, SW_HIDE);
    return;
  }
  CControlUI* c = m_s->pTipControl;
  if (!c || c->GetToolTip().empty() || !m_s->hWnd) return;
  RegisterHelperClass(L"SkinUIToolTip", TipProc);
  if (!m_s->hToolTip) {
    m_s->hToolTip = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"SkinUIToolTip",
                                   L"", WS_POPUP, 0, 0, 1, 1, m_s->hWnd, nullptr, GetInstance(), nullptr);
    if (!m_s->hToolTip) return;
    ::SetWindowLongPtrW(m_s->hToolTip, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ::SetWindowTextW(m_s->hToolTip, c->GetToolTip().c_str());
  SIZE ts = MeasureText(c->GetToolTip(), 0);
  // Since the text is drawn centred, the extra size becomes a margin: at 100 %, 7 pixels left and
  // right, 4 above and below.
  int w = ts.cx + Scale(14), h = ts.cy + Scale(8);
  POINT pt;
  ::GetCursorPos(&pt);
  ::SetWindowPos(m_s->hToolTip, HWND_TOPMOST, pt.x + Scale(2), pt.y + Scale(20), w, h,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ::InvalidateRect(m_s->hToolTip, nullptr, TRUE);
}

}  // namespace skinui
