// Paint context, fonts, text measurement and the image cache.
#include <algorithm>
#include <map>
#include <mutex>

#include "fontpick.h"
#include "gdip.h"
#include "uilib.h"
#include "uilib_internal.h"
#include "uiutil.h"

namespace skinui {
namespace {

constexpr INT kFormatNoWrap = 0x1000, kFormatMeasureTrailingSpaces = 0x800;

void* MakeFormat(UINT style) {
  const Gdip& g = GdipApi();
  void* generic = nullptr;
  void* f = nullptr;
  // The generic format is an object GDI+ shares, so the settings go on a clone.
  if (g.StringFormatGetGenericTypographic(&generic) != 0 || g.CloneStringFormat(generic, &f) != 0)
    return nullptr;
  // Without the trailing-spaces flag GDI+ leaves blanks at the end of a text out of its measured
  // width.
  g.SetStringFormatFlags(f, ((style & DT_WORDBREAK) ? 0 : kFormatNoWrap) | kFormatMeasureTrailingSpaces);
  g.SetStringFormatAlign(f, (style & DT_CENTER) ? 1 : (style & DT_RIGHT) ? 2 : 0);
  g.SetStringFormatLineAlign(f, (style & DT_VCENTER) ? 1 : (style & DT_BOTTOM) ? 2 : 0);
  g.SetStringFormatTrimming(f, (style & DT_END_ELLIPSIS) ? 3 : 0);
  return f;
}

// String formats by style, made once (GDI+ objects live to the process end).
void* FormatFor(UINT style) {
  static std::map<UINT, void*> cache;
  // Dropping the style bits MakeFormat does not read lets equivalent styles share a format and
  // bounds the cache at 64 entries.
  style &= DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_END_ELLIPSIS | DT_WORDBREAK;
  auto it = cache.find(style);
  if (it != cache.end()) return it->second;
  void* f = MakeFormat(style);
  cache[style] = f;
  return f;
}

// A graphics object on a 1x1 bitmap, for measuring.
void* MeasureGraphics() {
  static void* graphics = [] {
    const Gdip& g = GdipApi();
    // GDI+ draws into the caller's memory without copying it, so the pixel has to live as long as
    // the bitmap, which is never disposed.
    static uint32_t pixel = 0;
    void* bmp = nullptr;
    void* gr = nullptr;
    if (!g.ok || g.CreateBitmapFromScan0(1, 1, 4, kPixelFormat32bppPARGB,
                                         reinterpret_cast<BYTE*>(&pixel), &bmp) != 0)
      return static_cast<void*>(nullptr);
    if (g.GetImageGraphicsContext(bmp, &gr) != 0) return static_cast<void*>(nullptr);
    return gr;
  }();
  return graphics;
}

// One cache for all paint managers in the process; the lock guards the map.
struct ImageCache {
  std::mutex lock;
  std::map<std::wstring, std::unique_ptr<TImageInfo>> images;
};
ImageCache& Images() {
  static ImageCache cache;
  return cache;
}

}  // namespace

// ---- CRenderContext ---------------------------------------------------------------
CRenderContext::CRenderContext(CPaintManagerUI* pm, const PixelView& view, const RECT& clip)
    : m_pm(pm), m_view(view), m_clip(clip) {}

// The graphics object draws on the bitmap, so it is deleted first. The pixels belong to the view
// and are not freed here.
CRenderContext::~CRenderContext() {
  const Gdip& g = GdipApi();
  if (m_graphics) g.DeleteGraphics(m_graphics);
  if (m_bitmap) g.DisposeImage(m_bitmap);
}

// Can only narrow the clip: the new one is the overlap with the current clip, or empty when there
// is none. The former clip is returned so that the caller can restore it.
RECT CRenderContext::PushClip(const RECT& rc) {
  RECT old = m_clip;
  RECT n;
  if (!IntersectRect(&n, &m_clip, &rc)) n = RECT{0, 0, 0, 0};
  m_clip = n;
  m_dirtyGraphicsClip = true;
  return old;
}

void CRenderContext::FillRect(const RECT& rc, DWORD argb) {
  skinui::FillRect(m_view, ToIRect(rc), argb, ToIRect(m_clip));
}

// Made on first use, so a paint without text creates no GDI+ objects. The bitmap wraps the view's
// own pixels, which puts text into the same buffer that FillRect and DrawPicture write.
void* CRenderContext::Graphics() {
  const Gdip& g = GdipApi();
  if (!g.ok) return nullptr;
  if (!m_graphics) {
    // The view's stride counts pixels, GDI+ wants bytes, hence the factor 4.
    if (g.CreateBitmapFromScan0(m_view.width, m_view.height, m_view.stride * 4,
                                kPixelFormat32bppPARGB, reinterpret_cast<BYTE*>(m_view.px),
                                &m_bitmap) != 0)
      return nullptr;
    if (g.GetImageGraphicsContext(m_bitmap, &m_graphics) != 0) {
      m_graphics = nullptr;
      return nullptr;
    }
    g.SetTextRenderingHint(m_graphics, m_pm->GetTextRenderingHint());
  }
  // PushClip just marks the clip as changed; it reaches GDI+ here, before the next text is drawn.
  if (m_dirtyGraphicsClip) {
    g.SetClipRectI(m_graphics, m_clip.left, m_clip.top, m_clip.right - m_clip.left,
                   m_clip.bottom - m_clip.top, 0);
    m_dirtyGraphicsClip = false;
  }
  return m_graphics;
}

bool CRenderContext::DrawImageString(const RECT& rc, const std::wstring& image) {
  if (image.empty() || IsRectEmpty(&m_clip)) return false;
  int scale = m_pm->GetScale();
  ImageChoice c = ChooseImage(ParseImageString(U16(image)), scale, [](const std::u16string& n) {
    return CPaintManagerUI::ResourceExists(W(n));
  }, U16(CPaintManagerUI::GetImageLanguage()));
  const TImageInfo* info = m_pm->GetImage(W(c.name));
  if (!info || !info->ok) return false;
  const Picture& pic = info->pic;
  IRect src = c.has_source ? c.source : IRect{0, 0, pic.width, pic.height};
  IRect dest = ToIRect(rc);
  if (c.has_dest) {
    // dest is relative to the control's corner. With rc 100,50,130,80 a dest of 0,0,14,40 becomes
    // 100,50,114,90, and its bottom is then cut to 80.
    dest = IRect{rc.left + c.dest.left, rc.top + c.dest.top, rc.left + c.dest.right,
                 rc.top + c.dest.bottom};
    dest.right = std::min<int>(dest.right, rc.right);
    dest.bottom = std::min<int>(dest.bottom, rc.bottom);
  }
  IRect corner = c.has_corner ? c.corner : IRect{};
  DrawPicture(m_view, pic, src, dest, corner, ToIRect(m_clip));
  return true;
}

void CRenderContext::DrawText(const RECT& rc, const std::wstring& text, int font, DWORD argb,
                              UINT style) {
  if (text.empty() || IsRectEmpty(&m_clip)) return;
  RECT tmp;
  // Text wholly outside the clip returns before any GDI+ object is made or font looked up.
  if (!IntersectRect(&tmp, &rc, &m_clip)) return;
  const Gdip& g = GdipApi();
  void* gr = Graphics();
  void* f = m_pm->GetGdipFont(font, text);
  void* fmt = FormatFor(style);
  if (!gr || !f || !fmt) return;
  void* brush = nullptr;
  if (g.CreateSolidFill(argb, &brush) != 0) return;
  GpRectF r{float(rc.left), float(rc.top), float(rc.right - rc.left), float(rc.bottom - rc.top)};
  g.DrawString(gr, text.c_str(), INT(text.size()), f, &r, fmt, brush);
  g.DeleteBrush(brush);
}

// ---- fonts ----------------------------------------------------------------------------
namespace {
std::map<int, TFontInfo>& SharedFonts() {
  static std::map<int, TFontInfo> fonts;
  return fonts;
}
}  // namespace

void CPaintManagerUI::AddFont(int id, const TFontInfo& info) {
  if (info.shared) SharedFonts()[id] = info;
  else m_s->fonts[id] = info;
  // Families picked for the old description no longer apply.
  ClearFonts();
}

const TFontInfo* CPaintManagerUI::GetFontInfo(int id) const {
  // The manager's own table is searched first, so its font hides a shared one with the same id.
  auto it = m_s->fonts.find(id);
  if (it != m_s->fonts.end()) return &it->second;
  auto s = SharedFonts().find(id);
  if (s != SharedFonts().end()) return &s->second;
  return nullptr;
}

// Font pointers handed out by GetGdipFont are invalid after this. The measurements go too, because
// they are keyed by those pointers.
void CPaintManagerUI::ClearFonts() {
  const Gdip& g = GdipApi();
  for (auto& kv : m_s->gdipFonts)
    if (kv.second) g.DeleteFont(kv.second);
  m_s->gdipFonts.clear();
  m_s->measure.clear();
}

namespace {
// Tries the id, then font 0, then the built-in face, so a usable description comes back even with
// no fonts registered.
TFontInfo FontOf(const CPaintManagerUI& pm, int id) {
  TFontInfo info;
  info.face = L"微软雅黑";
  if (const TFontInfo* fi = pm.GetFontInfo(id)) info = *fi;
  else if (const TFontInfo* f0 = pm.GetFontInfo(0)) info = *f0;
  return info;
}
}  // namespace

void* CPaintManagerUI::GetGdipFont(int id, const std::wstring& text) {
  const Gdip& g = GdipApi();
  if (!g.ok) return nullptr;
  // Cached fonts carry scaled pixel sizes, so a new scale makes them all stale.
  if (m_s->fontScale != GetScale()) {
    ClearFonts();
    m_s->fontScale = GetScale();
  }
  // Unknown ids collapse to 0, or to -1 when there is no font 0, so they share cache entries
  // instead of each making fonts of its own.
  if (!GetFontInfo(id)) id = GetFontInfo(0) ? 0 : -1;
  TFontInfo info = FontOf(*this, id);
  std::wstring family = FontFamilyFor(info.face, text);
  // The text can change the family, so one id may own several fonts, one for each family picked.
  auto key = std::make_pair(id, family);
  auto it = m_s->gdipFonts.find(key);
  if (it != m_s->gdipFonts.end()) return it->second;
  void* fam = nullptr;
  if (family.empty() || g.CreateFontFamilyFromName(family.c_str(), nullptr, &fam) != 0 || !fam) {
    fam = nullptr;
    g.GetGenericFontFamilySansSerif(&fam);
  }
  void* font = nullptr;
  if (fam) {
    INT style = (info.bold ? 1 : 0) | (info.italic ? 2 : 0) | (info.underline ? 4 : 0);
    g.CreateFont(fam, float(Scale(info.size)), style, 2 /* UnitPixel */, &font);
    g.DeleteFontFamily(fam);
  }
  // Clearing comes before the insert so that the new font survives. A font that could not be made
  // is stored as null and not tried again until the next clear.
  if (m_s->gdipFonts.size() > 256) ClearFonts();
  m_s->gdipFonts[key] = font;
  return font;
}

SIZE CPaintManagerUI::MeasureText(const std::wstring& text, int font) { return MeasureText(text, font, text); }

SIZE CPaintManagerUI::MeasureText(const std::wstring& text, int font, const std::wstring& whole) {
  // The font is picked for the whole text, so a part is measured in the family the full text is
  // drawn with, even if the part alone would get another.
  void* f = GetGdipFont(font, whole);
  // Fonts are only deleted together with this cache, so a font stays a valid key.
  auto key = std::make_pair(f, text);
  auto it = m_s->measure.find(key);
  if (it != m_s->measure.end()) return it->second;
  SIZE sz{0, 0};
  void* gr = MeasureGraphics();
  void* fmt = FormatFor(DT_LEFT | DT_TOP);
  const Gdip& g = GdipApi();
  if (f && gr && fmt) {
    GpRectF layout{0, 0, 100000.f, 100000.f}, box{};
    // Empty text is measured as one blank to obtain the line height; its width is then reported as
    // 0.
    std::wstring t = text.empty() ? std::wstring(L" ") : text;
    if (g.MeasureString(gr, t.c_str(), INT(t.size()), f, &layout, fmt, &box, nullptr, nullptr) == 0) {
      // Rounds up to whole pixels so the text is not cut: 20.25 gives 21, while 20.0 stays 20.
      sz.cx = text.empty() ? 0 : LONG(box.Width + 0.999f);
      sz.cy = LONG(box.Height + 0.999f);
    }
  }
  if (m_s->measure.size() > 4096) m_s->measure.clear();
  m_s->measure[key] = sz;
  return sz;
}

// ---- images ---------------------------------------------------------------------------
const TImageInfo* CPaintManagerUI::GetImage(const std::wstring& name) {
  // The returned pointer belongs to the cache and is valid until ClearImageCache.
  if (name.empty()) return nullptr;
  ImageCache& cache = Images();
  // Held through loading and decoding, so two threads asking for one name do not decode it twice.
  // The mutex is not recursive: nothing called below may enter ClearImageCache or GetImage.
  std::lock_guard<std::mutex> hold(cache.lock);
  auto it = cache.images.find(name);
  if (it != cache.images.end()) return it->second.get();
  auto info = std::make_unique<TImageInfo>();
  std::vector<uint8_t> bytes;
  if (HasSvgExtension(U16(name))) {
    auto nf = SvgNameAndFactor(U16(name));
    if (LoadResource(W(nf.first), &bytes))
      info->ok = RenderSvg(bytes.data(), bytes.size(), nf.second, &info->pic);
  } else if (LoadResource(name, &bytes)) {
    info->ok = DecodeImage(bytes.data(), bytes.size(), &info->pic);
  }
  const TImageInfo* r = info.get();
  // Failures are stored too, with ok left false, so a missing picture is not looked up again at
  // each paint.
  cache.images[name] = std::move(info);
  return r;
}

void ClearImageCache() {
  ImageCache& cache = Images();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.images.clear();
}

}  // namespace skinui
