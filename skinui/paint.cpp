// Painting: the dirty area, the window's 32-bit bitmap and the paint pass
// that shows it (layered or blitted).
#include <algorithm>

#include "uilib.h"
#include "uilib_internal.h"

namespace skinui {
namespace {

RECT UnionRc(const RECT& a, const RECT& b) {
  if (IsRectEmpty(&a)) return b;
  if (IsRectEmpty(&b)) return a;
  RECT r;
  ::UnionRect(&r, &a, &b);
  return r;
}

}  // namespace

// ---- painting ------------------------------------------------------------------------
void CPaintManagerUI::Invalidate(const RECT& rc) {
  if (IsRectEmpty(&rc)) return;
  m_rcDirty = UnionRc(m_rcDirty, rc);
  if (m_hWnd && !m_bPaintPosted) {
    m_bPaintPosted = true;
    ::PostMessageW(m_hWnd, kRepaintMsg, 0, 0);
  }
}

void CPaintManagerUI::Invalidate() {
  RECT all{0, 0, 0x7FFF, 0x7FFF};
  Invalidate(all);
}

void CPaintManagerUI::EnsureCanvas() {
  SIZE want = m_szInit;
  if (m_hWnd) {
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    want = SIZE{rc.right - rc.left, rc.bottom - rc.top};
  }
  if (want.cx <= 0 || want.cy <= 0) want = SIZE{1, 1};
  if (m_canvas.px && m_canvas.width == want.cx && m_canvas.height == want.cy) return;
  if (m_hWnd) {
    if (m_hdc) ::DeleteDC(m_hdc);
    if (m_hbmp) ::DeleteObject(m_hbmp);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = want.cx;
    bi.bmiHeader.biHeight = -want.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_hbmp = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_hdc = ::CreateCompatibleDC(nullptr);
    if (!m_hbmp || !m_hdc) {
      m_canvas = PixelView{};
      return;
    }
    ::SelectObject(m_hdc, m_hbmp);
    m_canvas = PixelView{static_cast<uint32_t*>(bits), want.cx, want.cy, want.cx};
  } else {
    m_offscreen.width = want.cx;
    m_offscreen.height = want.cy;
    m_offscreen.px.assign(size_t(want.cx) * want.cy, 0);
    m_canvas = m_offscreen.view();
  }
  m_bUpdateNeeded = true;
}

void CPaintManagerUI::Layout() {
  if (!m_pRoot) return;
  EnsureCanvas();
  RECT all{0, 0, m_canvas.width, m_canvas.height};
  m_pRoot->SetPos(all);
}

void CPaintManagerUI::Paint(bool force_all) {
  m_bPaintPosted = false;
  if (!m_pRoot) return;
  EnsureCanvas();
  if (!m_canvas.px) return;
  LARGE_INTEGER f, t0, t1;
  ::QueryPerformanceFrequency(&f);
  ::QueryPerformanceCounter(&t0);
  RECT all{0, 0, m_canvas.width, m_canvas.height};
  if (m_bUpdateNeeded) {
    m_bUpdateNeeded = false;
    Layout();
    force_all = true;
  }
  RECT dirty;
  if (force_all) dirty = all;
  else if (!IntersectRect(&dirty, &m_rcDirty, &all)) {
    m_rcDirty = RECT{0, 0, 0, 0};
    return;
  }
  m_rcDirty = RECT{0, 0, 0, 0};
  for (int y = dirty.top; y < dirty.bottom; ++y)
    std::fill(m_canvas.row(y) + dirty.left, m_canvas.row(y) + dirty.right, 0u);
  {
    CRenderContext ctx(this, m_canvas, dirty);
    m_pRoot->DoPaint(ctx, dirty);
  }
  if (m_hWnd) PresentLayered();
  ::QueryPerformanceCounter(&t1);
  m_lastPaintMs = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(f.QuadPart);
  ++m_paintCount;
}

void CPaintManagerUI::PresentLayered() {
  if (!m_hWnd || !m_hdc) return;
  if (m_bLayered) {
    RECT wr;
    ::GetWindowRect(m_hWnd, &wr);
    POINT dst{wr.left, wr.top}, src{0, 0};
    SIZE size{m_canvas.width, m_canvas.height};
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    HDC screen = ::GetDC(nullptr);
    ::UpdateLayeredWindow(m_hWnd, screen, &dst, &size, m_hdc, &src, 0, &bf, ULW_ALPHA);
    ::ReleaseDC(nullptr, screen);
  } else {
    HDC dc = ::GetDC(m_hWnd);
    ::BitBlt(dc, 0, 0, m_canvas.width, m_canvas.height, m_hdc, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, dc);
  }
}

}  // namespace skinui
