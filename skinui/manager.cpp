// CPaintManagerUI: the package, DPI, input routing, focus and Tab stops,
// timers, and the paint pass into the window's 32-bit bitmap.
#include <algorithm>
#include <cwchar>

#include "fontpick.h"
#include "portable/zipreader.h"
#include "strconv.h"
#include "uiaccess.h"
#include "uilib.h"
#include "uiutil.h"
#include "winhandles.h"

namespace skinui {
namespace {

constexpr UINT kRepaintMsg = WM_APP + 0x3A1;
constexpr UINT_PTR kTipTimer = 1;

struct Globals {
  HINSTANCE instance = nullptr;
  std::vector<uint8_t> zip_bytes;
  ZipReader zip;
  std::wstring res_path;
  int all_dpi = 96;
  std::vector<CPaintManagerUI*> managers;
};
Globals& G() {
  static Globals g;
  return g;
}

RECT UnionRc(const RECT& a, const RECT& b) {
  if (IsRectEmpty(&a)) return b;
  if (IsRectEmpty(&b)) return a;
  RECT r;
  ::UnionRect(&r, &a, &b);
  return r;
}

LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    auto* pm = reinterpret_cast<CPaintManagerUI*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    DWORD bk = pm ? pm->GetToolTipBkColor() : 0xFFFFFFFF, fg = pm ? pm->GetToolTipTextColor() : 0xFF000000;
    auto cr = [](DWORD c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); };
    HBRUSH b = ::CreateSolidBrush(cr(bk));
    ::FillRect(dc, &rc, b);
    ::DeleteObject(b);
    HBRUSH frame = ::CreateSolidBrush(RGB(0xD9, 0xD9, 0xD9));
    ::FrameRect(dc, &rc, frame);
    ::DeleteObject(frame);
    int px = pm ? pm->Scale(12) : 12;
    wchar_t text[256] = {};
    ::GetWindowTextW(hwnd, text, 256);
    const TFontInfo* f0 = pm ? pm->GetFontInfo(0) : nullptr;
    std::wstring face = FontFamilyFor(f0 ? f0->face : L"微软雅黑", text);
    HFONT f = ::CreateFontW(-px, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0,
                            face.c_str());
    HGDIOBJ old = ::SelectObject(dc, f);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, cr(fg));
    ::DrawTextW(dc, text, -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::DeleteObject(f);
    ::EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterHelperClass(const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{sizeof wc};
  if (::GetClassInfoExW(CPaintManagerUI::GetInstance(), name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.lpszClassName = name;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  ::RegisterClassExW(&wc);
}

}  // namespace

// ---- process level ---------------------------------------------------------------
void CPaintManagerUI::SetInstance(HINSTANCE instance) { G().instance = instance; }

HINSTANCE CPaintManagerUI::GetInstance() {
  return G().instance ? G().instance : ::GetModuleHandleW(nullptr);
}

bool CPaintManagerUI::SetResourceZip(LPCVOID data, unsigned size, LPCWSTR password) {
  Globals& g = G();
  g.zip.Close();
  g.zip_bytes.clear();
  ClearImageCache();
  if (password && *password) return false;  // encrypted packages are not supported
  if (!data || !size) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  g.zip_bytes.assign(p, p + size);
  ZipError e = g.zip.Open(g.zip_bytes.data(), g.zip_bytes.size());
  if (e != ZipError::kOk) {
    g.zip_bytes.clear();
    return false;
  }
  return true;
}

void CPaintManagerUI::SetResourcePath(LPCWSTR path) {
  G().res_path = path ? path : L"";
  if (!G().res_path.empty() && G().res_path.back() != L'\\' && G().res_path.back() != L'/')
    G().res_path += L'\\';
  ClearImageCache();
}

bool CPaintManagerUI::LoadResource(const std::wstring& name, std::vector<uint8_t>* out) {
  Globals& g = G();
  out->clear();
  if (g.zip.is_open()) return g.zip.ReadFile(zin::WideToUtf8(name), out) == ZipError::kOk;
  if (g.res_path.empty()) return false;
  std::wstring path = g.res_path + name;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  zin::UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return false;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart > (64 << 20)) return false;
  out->resize(size_t(size.QuadPart));
  DWORD read = 0;
  if (!out->empty() && (!::ReadFile(f.get(), out->data(), DWORD(out->size()), &read, nullptr) ||
                        read != out->size())) {
    out->clear();
    return false;
  }
  return true;
}

bool CPaintManagerUI::ResourceExists(const std::wstring& name) {
  Globals& g = G();
  if (g.zip.is_open()) {
    const ZipEntry* e = g.zip.Find(zin::WideToUtf8(name));
    return e && !e->is_dir();
  }
  if (g.res_path.empty()) return false;
  std::wstring path = g.res_path + name;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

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

void CPaintManagerUI::Term() {
  ClearImageCache();
  G().zip.Close();
  G().zip_bytes.clear();
  G().zip_bytes.shrink_to_fit();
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

// ---- focus and Tab ---------------------------------------------------------------
void CPaintManagerUI::SetFocus(CControlUI* c) {
  if (c == m_pFocus) return;
  CControlUI* old = m_pFocus;
  m_pFocus = c;
  if (old) {
    TEventUI e;
    e.Type = UIEVENT_KILLFOCUS;
    e.pSender = old;
    old->DoEvent(e);
  }
  if (c) {
    TEventUI e;
    e.Type = UIEVENT_SETFOCUS;
    e.pSender = c;
    c->DoEvent(e);
    if (m_hWnd && ::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  }
  if (m_hWnd && c) ::NotifyWinEvent(EVENT_OBJECT_FOCUS, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
}

void CPaintManagerUI::AddTabStop(CControlUI* c) {
  if (std::find(m_tabStops.begin(), m_tabStops.end(), c) == m_tabStops.end()) m_tabStops.push_back(c);
}

bool CPaintManagerUI::HandleTab() {
  CControlUI* f = m_pFocus;
  if (f && f->IsVisible() && f->IsEnabled() && f->IsClass(L"RichEditUI") &&
      static_cast<CRichEditUI*>(f)->IsWantTab())
    return false;  // the edit keeps the key
  if (m_tabStops.empty()) {
    if (!m_bNormalTab || !m_pRoot) return true;
    // Standard order: every visible, enabled control that takes clicks.
    std::vector<CControlUI*> all;
    m_pRoot->ForEach([&](CControlUI* c) {
      if (c->IsMouseEnabled() && c->IsVisible() && c->IsEnabled()) all.push_back(c);
    });
    if (all.empty()) return true;
    auto it = std::find(all.begin(), all.end(), f);
    size_t next = it == all.end() ? 0 : (size_t(it - all.begin()) + 1) % all.size();
    SetFocus(all[next]);
    return true;
  }
  // Entries no longer in this window leave the list.
  m_tabStops.erase(std::remove_if(m_tabStops.begin(), m_tabStops.end(),
                                  [this](CControlUI* c) { return c->GetManager() != this; }),
                   m_tabStops.end());
  int n = int(m_tabStops.size());
  if (n == 0) return true;
  auto it = std::find(m_tabStops.begin(), m_tabStops.end(), f);
  int start = it != m_tabStops.end() ? int(it - m_tabStops.begin()) : m_lastTab;
  if (start >= n) start = n - 1;
  for (int k = 1; k <= n; ++k) {
    int i = ((start + k) % n + n) % n;
    if (m_tabStops[i]->IsVisible()) {
      m_lastTab = i;
      SetFocus(m_tabStops[i]);
      return true;
    }
  }
  return true;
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

// ---- shadow --------------------------------------------------------------------------
void CPaintManagerUI::UpdateShadow() {
  if (!m_bShowShadow || !m_hWnd) return;
  bool show = ::IsWindowVisible(m_hWnd) && !::IsIconic(m_hWnd);
  if (!show) {
    if (m_hShadow) ::ShowWindow(m_hShadow, SW_HIDE);
    return;
  }
  RegisterHelperClass(L"SkinUIShadow", ::DefWindowProcW);
  if (!m_hShadow) {
    m_hShadow = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                  L"SkinUIShadow", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetInstance(), nullptr);
    if (!m_hShadow) return;
  }
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  int radius = Scale(14), offset = Scale(3);
  if (m_shadowFor.cx != w || m_shadowFor.cy != h) {
    MakeShadow(&m_shadowPic, w, h, radius, Scale(6), 0x58000000);
    m_shadowFor = SIZE{w, h};
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = m_shadowPic.width;
  bi.bmiHeader.biHeight = -m_shadowPic.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) return;
  memcpy(bits, m_shadowPic.px.data(), m_shadowPic.px.size() * 4);
  HDC mem = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(mem, bmp);
  POINT dst{wr.left - radius, wr.top - radius + offset}, src{0, 0};
  SIZE size{m_shadowPic.width, m_shadowPic.height};
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  HDC screen = ::GetDC(nullptr);
  ::UpdateLayeredWindow(m_hShadow, screen, &dst, &size, mem, &src, 0, &bf, ULW_ALPHA);
  ::ReleaseDC(nullptr, screen);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  ::DeleteObject(bmp);
  // Just below the window in the z-order.
  ::SetWindowPos(m_hShadow, m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// ---- tooltips --------------------------------------------------------------------------
void CPaintManagerUI::ShowToolTip(bool show) {
  if (!show) {
    if (m_tipTimer && m_hWnd) ::KillTimer(m_hWnd, kTipTimer);
    m_tipTimer = 0;
    if (m_hToolTip) ::ShowWindow(m_hToolTip, SW_HIDE);
    return;
  }
  CControlUI* c = m_pTipControl;
  if (!c || c->GetToolTip().empty() || !m_hWnd) return;
  RegisterHelperClass(L"SkinUIToolTip", TipProc);
  if (!m_hToolTip) {
    m_hToolTip = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"SkinUIToolTip",
                                   L"", WS_POPUP, 0, 0, 1, 1, m_hWnd, nullptr, GetInstance(), nullptr);
    if (!m_hToolTip) return;
    ::SetWindowLongPtrW(m_hToolTip, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ::SetWindowTextW(m_hToolTip, c->GetToolTip().c_str());
  SIZE ts = MeasureText(c->GetToolTip(), 0);
  int w = ts.cx + Scale(14), h = ts.cy + Scale(8);
  POINT pt;
  ::GetCursorPos(&pt);
  ::SetWindowPos(m_hToolTip, HWND_TOPMOST, pt.x + Scale(2), pt.y + Scale(20), w, h,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ::InvalidateRect(m_hToolTip, nullptr, TRUE);
}

// ---- input ------------------------------------------------------------------------------
void CPaintManagerUI::SetHot(CControlUI* c, POINT pt) {
  if (c == m_pHot) return;
  CControlUI* old = m_pHot;
  m_pHot = c;
  if (old) {
    TEventUI e;
    e.Type = UIEVENT_MOUSELEAVE;
    e.pSender = old;
    e.ptMouse = pt;
    old->DoEvent(e);
  }
  ShowToolTip(false);
  if (c) {
    TEventUI e;
    e.Type = UIEVENT_MOUSEENTER;
    e.pSender = c;
    e.ptMouse = pt;
    c->DoEvent(e);
    if (!c->GetToolTip().empty() && m_hWnd) {
      m_pTipControl = c;
      m_tipTimer = ::SetTimer(m_hWnd, kTipTimer, 500, nullptr);
    }
  }
}

void CPaintManagerUI::HandleMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
  m_ptLastMouse = pt;
  TEventUI e;
  e.ptMouse = pt;
  e.wKeyState = WORD(wParam);
  e.dwTimestamp = ::GetTickCount();
  switch (msg) {
    case WM_MOUSEMOVE: {
      if (!m_bMouseTracking && m_hWnd) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
        m_bMouseTracking = ::TrackMouseEvent(&tme) != 0;
      }
      CControlUI* c = FindControl(pt);
      if (m_pPushed) {
        e.Type = UIEVENT_MOUSEMOVE;
        e.pSender = m_pPushed;
        m_pPushed->DoEvent(e);
        return;
      }
      SetHot(c, pt);
      if (c) {
        e.Type = UIEVENT_MOUSEMOVE;
        e.pSender = c;
        c->DoEvent(e);
      }
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      ShowToolTip(false);
      CControlUI* c = FindControl(pt);
      if (!c || !c->IsEnabled()) return;
      SetHot(c, pt);
      SetFocus(c);
      m_pPushed = c;
      if (m_hWnd) ::SetCapture(m_hWnd);
      e.Type = msg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK;
      e.pSender = c;
      c->DoEvent(e);
      return;
    }
    case WM_LBUTTONUP: {
      CControlUI* c = m_pPushed;
      m_pPushed = nullptr;
      if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
      if (!c) return;
      e.Type = UIEVENT_BUTTONUP;
      e.pSender = c;
      c->DoEvent(e);
      return;
    }
    default:
      return;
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
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      HandleMouse(msg, wParam, lParam);
      return true;
    case WM_MOUSELEAVE:
      m_bMouseTracking = false;
      if (!m_pPushed) SetHot(nullptr, m_ptLastMouse);
      ShowToolTip(false);
      return true;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        POINT pt;
        ::GetCursorPos(&pt);
        ::ScreenToClient(m_hWnd, &pt);
        CControlUI* c = FindControl(pt);
        bool edit = c && c->IsClass(L"RichEditUI") && c->IsEnabled();
        ::SetCursor(::LoadCursorW(nullptr, edit ? IDC_IBEAM : IDC_ARROW));
        result = TRUE;
        return true;
      }
      return false;
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (m_pPushed && !(msg == WM_CAPTURECHANGED && HWND(lParam) == m_hWnd)) {
        CControlUI* c = m_pPushed;
        m_pPushed = nullptr;
        if (m_bKillFocusButtonUp) {
          TEventUI e;
          e.Type = UIEVENT_BUTTONUP;
          e.pSender = c;
          e.ptMouse = POINT{-1, -1};  // outside: no click
          c->DoEvent(e);
        }
      }
      if (msg == WM_KILLFOCUS) ShowToolTip(false);
      return false;
    case WM_KEYDOWN: {
      if (wParam == VK_TAB) {
        if (HandleTab()) return true;
      }
      if (m_pFocus && m_pFocus->IsVisible()) {
        TEventUI e;
        e.Type = UIEVENT_KEYDOWN;
        e.pSender = m_pFocus;
        e.wParam = wParam;
        e.lParam = lParam;
        e.dwTimestamp = ::GetTickCount();
        m_pFocus->DoEvent(e);
      }
      return true;
    }
    case WM_CHAR:
    case WM_IME_CHAR:
      if (m_pFocus && m_pFocus->IsVisible()) {
        TEventUI e;
        e.Type = UIEVENT_CHAR;
        e.pSender = m_pFocus;
        e.wParam = wParam;
        e.dwTimestamp = ::GetTickCount();
        m_pFocus->DoEvent(e);
      }
      return true;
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
      return false;
  }
}

}  // namespace skinui
