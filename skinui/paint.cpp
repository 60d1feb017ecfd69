// Painting: the dirty area, the window's 32-bit bitmap and the paint pass
// that shows it (layered or blitted).
#include <algorithm>

#include "uilib.h"
#include "uilib_internal.h"

namespace skinui {
namespace {

// Empty rectangles add nothing, so the first Invalidate after a paint yields just its own area.
RECT UnionRc(const RECT& a, const RECT& b) {
  if (IsRectEmpty(&a)) return b;
  if (IsRectEmpty(&b)) return a;
  RECT r;
  ::UnionRect(&r, &a, &b);
  return r;
}

}  // namespace

// Returns an empty Dib if any step fails. Rows of 32-bit pixels need no padding, so the stride
// equals the width, which EnsureCanvas relies on. px points into the bitmap's own memory and is
// valid only while the bitmap lives.
Dib MakeDib(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top-down: row 0 first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  Dib d;
  d.bmp.reset(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  d.dc.reset(::CreateCompatibleDC(nullptr));
  if (!d.bmp || !d.dc || !bits) return Dib{};
  ::SelectObject(d.dc.get(), d.bmp.get());
  d.px = static_cast<uint32_t*>(bits);
  return d;
}

// ---- painting ------------------------------------------------------------------------
void CPaintManagerUI::Invalidate(const RECT& rc) {
  if (IsRectEmpty(&rc)) return;
  m_s->rcDirty = UnionRc(m_s->rcDirty, rc);
  // One repaint message at a time is enough, because later areas are merged into rcDirty until
  // Paint clears the flag. Without a window only the area is recorded.
  if (m_s->hWnd && !m_s->bPaintPosted) {
    m_s->bPaintPosted = true;
    ::PostMessageW(m_s->hWnd, kRepaintMsg, 0, 0);
  }
}

void CPaintManagerUI::Invalidate() {
  // Larger than the canvas on purpose: Paint cuts it down, for example to {0, 0, 800, 600} on an
  // 800 by 600 canvas.
  RECT all{0, 0, 0x7FFF, 0x7FFF};
  Invalidate(all);
}

void CPaintManagerUI::EnsureCanvas() {
  SIZE want = m_s->szInit;
  if (m_s->hWnd) {
    RECT rc;
    ::GetClientRect(m_s->hWnd, &rc);
    want = SIZE{rc.right - rc.left, rc.bottom - rc.top};
  }
  // A client area without size, as in a minimized window, still gets a canvas of one pixel.
  if (want.cx <= 0 || want.cy <= 0) want = SIZE{1, 1};
  if (m_s->canvas.px && m_s->canvas.width == want.cx && m_s->canvas.height == want.cy) return;
  if (m_s->hWnd) {
    m_s->dib = Dib{};  // the old bitmap goes before the new one is made
    m_s->dib = MakeDib(want.cx, want.cy);
    if (!m_s->dib) {
      m_s->canvas = PixelView{};
      return;
    }
    m_s->canvas = PixelView{m_s->dib.px, want.cx, want.cy, want.cx};
  } else {
    m_s->offscreen.width = want.cx;
    m_s->offscreen.height = want.cy;
    m_s->offscreen.px.assign(size_t(want.cx) * want.cy, 0);
    m_s->canvas = m_s->offscreen.view();
  }
  // A new canvas holds no picture and may have another size, so the next Paint must lay out and
  // redraw everything.
  m_s->bUpdateNeeded = true;
}

void CPaintManagerUI::Layout() {
  if (!m_s->pRoot) return;
  EnsureCanvas();
  RECT all{0, 0, m_s->canvas.width, m_s->canvas.height};
  m_s->pRoot->SetPos(all);
}

void CPaintManagerUI::Paint(bool force_all) {
  // Cleared first, so an Invalidate raised during this pass can post a new message.
  m_s->bPaintPosted = false;
  if (!m_s->pRoot) return;
  EnsureCanvas();
  if (!m_s->canvas.px) return;
  LARGE_INTEGER f, t0, t1;
  ::QueryPerformanceFrequency(&f);
  ::QueryPerformanceCounter(&t0);
  RECT all{0, 0, m_s->canvas.width, m_s->canvas.height};
  if (m_s->bUpdateNeeded) {
    // Reset before Layout so that a request made while controls are being placed survives for the
    // next pass. The EnsureCanvas call inside Layout returns early if the size is unchanged.
    m_s->bUpdateNeeded = false;
    Layout();
    force_all = true;
  }
  RECT dirty;
  if (force_all) dirty = all;
  else if (!IntersectRect(&dirty, &m_s->rcDirty, &all)) {
    m_s->rcDirty = RECT{0, 0, 0, 0};
    return;
  }
  // Emptied before DoPaint, so areas that controls invalidate while drawing are kept for the next
  // pass.
  m_s->rcDirty = RECT{0, 0, 0, 0};
  // Drawing starts from fully transparent pixels. Otherwise translucent parts would blend over the
  // previous picture again and again.
  for (int y = dirty.top; y < dirty.bottom; ++y)
    std::fill(m_s->canvas.row(y) + dirty.left, m_s->canvas.row(y) + dirty.right, 0u);
  {
    CRenderContext ctx(this, m_s->canvas, dirty);
    m_s->pRoot->DoPaint(ctx, dirty);
  }
  if (m_s->hWnd) PresentLayered();
  ::QueryPerformanceCounter(&t1);
  m_s->lastPaintMs = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(f.QuadPart);
  ++m_s->paintCount;
}

void CPaintManagerUI::PresentLayered() {
  if (!m_s->hWnd || !m_s->dib) return;
  // A layered window takes its shape and translucency from the bitmap's alpha, which Windows
  // expects to be premultiplied. The current window position is passed back, so the window does
  // not move.
  if (m_s->bLayered) {
    RECT wr;
    ::GetWindowRect(m_s->hWnd, &wr);
    POINT dst{wr.left, wr.top}, src{0, 0};
    SIZE size{m_s->canvas.width, m_s->canvas.height};
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    zin::UniqueWindowDC screen(nullptr);
    ::UpdateLayeredWindow(m_s->hWnd, screen.get(), &dst, &size, m_s->dib.dc.get(), &src, 0, &bf, ULW_ALPHA);
  } else {
    zin::UniqueWindowDC dc(m_s->hWnd);
    ::BitBlt(dc.get(), 0, 0, m_s->canvas.width, m_s->canvas.height, m_s->dib.dc.get(), 0, 0, SRCCOPY);
  }
}

}  // namespace skinui
