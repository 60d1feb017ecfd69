#include "boxfont.h"

#include <algorithm>
#include <vector>

#include "winhandles.h"

namespace zin {

namespace {

LOGFONTW MessageFont() {
  NONCLIENTMETRICSW m = {};
  m.cbSize = sizeof m;
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) {
    LOGFONTW lf = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    return lf;
  }
  return m.lfMessageFont;
}

int CALLBACK AddFamily(const LOGFONTW* f, const TEXTMETRICW*, DWORD, LPARAM p) {
  auto* v = reinterpret_cast<std::vector<std::wstring>*>(p);
  std::wstring name = f->lfFaceName;
  // Vertical faces ("@...") draw sideways.
  if (!name.empty() && name[0] != L'@' && std::find(v->begin(), v->end(), name) == v->end()) v->push_back(name);
  return 1;
}

std::vector<std::wstring> InstalledFamilies() {
  std::vector<std::wstring> out;
  HDC dc = ::GetDC(nullptr);
  if (!dc) return out;
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  ::EnumFontFamiliesExW(dc, &lf, AddFamily, reinterpret_cast<LPARAM>(&out), 0);
  ::ReleaseDC(nullptr, dc);
  std::sort(out.begin(), out.end());
  return out;
}

// The font of the box: the message font's size in another family.
HFONT CreateBoxFont(const std::wstring& family) {
  LOGFONTW lf = MessageFont();
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, family.c_str(), LF_FACESIZE);
  return ::CreateFontIndirectW(&lf);
}

thread_local HHOOK t_hook = nullptr;
thread_local HFONT t_font = nullptr;

// Grows the message text control (id 0xFFFF) and the box to the text's size in
// the new font, and moves the buttons along.
void FitBox(HWND box, HFONT font) {
  HWND text = ::GetDlgItem(box, 0xFFFF);
  if (!text) return;
  int n = ::GetWindowTextLengthW(text);
  std::wstring s(n + 1, L'\0');
  ::GetWindowTextW(text, &s[0], n + 1);
  s.resize(n);
  RECT tr;
  ::GetWindowRect(text, &tr);
  HDC dc = ::GetDC(text);
  if (!dc) return;
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT need = {0, 0, 0, 0};
  ::DrawTextW(dc, s.c_str(), -1, &need, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(dc, old);
  ::ReleaseDC(text, dc);
  const int max_w = ::GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
  int dw = std::max(0, std::min<int>(need.right, max_w) - int(tr.right - tr.left));
  int dh = std::max(0, int(need.bottom) - int(tr.bottom - tr.top));
  if (!dw && !dh) return;
  POINT at = {tr.left, tr.top};
  ::ScreenToClient(box, &at);
  ::SetWindowPos(text, nullptr, at.x, at.y, tr.right - tr.left + dw, tr.bottom - tr.top + dh,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    ::GetClassNameW(c, cls, 16);
    if (lstrcmpiW(cls, L"Button") != 0) continue;
    RECT r;
    ::GetWindowRect(c, &r);
    POINT p = {r.left, r.top};
    ::ScreenToClient(box, &p);
    ::SetWindowPos(c, nullptr, p.x + dw / 2, p.y + dh, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  RECT br;
  ::GetWindowRect(box, &br);
  ::SetWindowPos(box, nullptr, br.left - dw / 2, br.top - dh / 2, br.right - br.left + dw, br.bottom - br.top + dh,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK BoxHook(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE && t_font) {
    HWND box = reinterpret_cast<HWND>(w);
    wchar_t cls[16] = {};
    ::GetClassNameW(box, cls, 16);
    if (lstrcmpW(cls, L"#32770") == 0) {
      for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(t_font), TRUE);
      FitBox(box, t_font);
      // Only the first box of the call: a box the owner shows later keeps its own.
      HHOOK h = t_hook;
      t_hook = nullptr;
      LRESULT r = ::CallNextHookEx(h, code, w, l);
      ::UnhookWindowsHookEx(h);
      return r;
    }
  }
  return ::CallNextHookEx(t_hook, code, w, l);
}

}  // namespace

namespace {

// With exact, a face GDI draws in place of the one asked for covers nothing.
bool Covers(const std::wstring& family, const std::wstring& text, bool exact) {
  if (family.empty() || family.size() >= LF_FACESIZE) return false;
  UniqueMemDC dc(::CreateCompatibleDC(nullptr));
  if (!dc) return false;
  UniqueGdi<HFONT> font(CreateBoxFont(family));
  if (!font) return false;
  HGDIOBJ old = ::SelectObject(dc.get(), font.get());
  // GDI draws another face for a name it lacks: that face is no answer.
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(dc.get(), LF_FACESIZE, face);
  bool ok = !exact || lstrcmpiW(face, family.c_str()) == 0;
  std::wstring look;
  for (wchar_t c : text)
    if (c >= 0x20 && (c < 0xD800 || c > 0xDFFF)) look += c;
  if (ok && !look.empty()) {
    std::vector<WORD> glyphs(look.size());
    ok = ::GetGlyphIndicesW(dc.get(), look.c_str(), static_cast<int>(look.size()), glyphs.data(),
                            GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
         std::none_of(glyphs.begin(), glyphs.end(), [](WORD g) { return g == 0xFFFF; });
  }
  ::SelectObject(dc.get(), old);
  return ok;
}

}  // namespace

bool GdiFamilyCovers(const std::wstring& family, const std::wstring& text) { return Covers(family, text, true); }

// The message font's name may be an alias ("MS Shell Dlg"): what GDI draws for it counts.
bool MessageFontCovers(const std::wstring& text) { return Covers(MessageFont().lfFaceName, text, false); }

std::wstring BoxFontFamily(const std::wstring& text) {
  if (MessageFontCovers(text)) return {};
  for (const wchar_t* f : {L"Microsoft YaHei", L"微软雅黑", L"SimSun", L"宋体", L"WenQuanYi Micro Hei",
                           L"Noto Sans CJK SC", L"Droid Sans Fallback"}) {
    if (GdiFamilyCovers(f, text)) return f;
  }
  for (const std::wstring& f : InstalledFamilies()) {
    if (GdiFamilyCovers(f, text)) return f;
  }
  return {};
}

int MessageBoxWithGlyphs(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
  std::wstring family = BoxFontFamily(text + caption);
  if (family.empty() || t_hook) return ::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
  UniqueGdi<HFONT> font(CreateBoxFont(family));
  if (font) {
    t_font = font.get();
    t_hook = ::SetWindowsHookExW(WH_CBT, BoxHook, nullptr, ::GetCurrentThreadId());
  }
  int r = ::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
  if (t_hook) {
    ::UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
  }
  t_font = nullptr;
  return r;
}

}  // namespace zin
