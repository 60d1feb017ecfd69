/*
 * Turns image and SVG bytes into pixel pictures and writes pictures out as PNG. GdipApi fills a
 * table of GDI+ functions on first use, and DecodeImage and SavePng give up unless that table is
 * complete; RenderSvg relies on nanosvg instead and works without it. Both readers produce tightly
 * packed rows of 32-bit premultiplied ARGB, and SavePng undoes the premultiplying on the way out.
 * An SVG first passes through a rewrite of its gradient coordinates, then is parsed, rasterized
 * and converted. The readers write to the output picture only after their last check, so a false
 * result leaves it unchanged.
 */
#include "gdip.h"

#include <objidl.h>
#include <shlwapi.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#define NANOSVG_IMPLEMENTATION
#define NANOSVGRAST_IMPLEMENTATION
#include <cmath>
#include <cstdio>
#include <nanosvg.h>
#include <nanosvgrast.h>
#include <pugixml.hpp>

#include "gdiplussession.h"
#include "portable/raster.h"
#include "scope.h"
#include "win32util.h"
#include "winhandles.h"

namespace skinui {

// The static makes the lookup happen once, also when several threads arrive together. A failed
// first attempt is therefore final for the process.
const Gdip& GdipApi() {
  static const Gdip api = [] {
    // Value-initialized, so every pointer is null on the early return.
    Gdip g{};
    auto& session = zin::GdiplusSession::Instance();
    HMODULE m = session.module();
    if (!m || !session.started()) return g;
    // One missing function is enough to leave ok false, even though other pointers are set.
    // Callers test ok once and then need no check per function.
    bool all = true;
    auto get = [&](auto& fn, const char* name) {
      // The pointer type comes from the struct member, so the signature in the header is the only
      // one to maintain.
      fn = zin::GetProc<std::remove_reference_t<decltype(fn)>>(m, name);
      if (!fn) all = false;
    };
    get(g.CreateBitmapFromScan0, "GdipCreateBitmapFromScan0");
    get(g.CreateBitmapFromStream, "GdipCreateBitmapFromStream");
    get(g.GetImageGraphicsContext, "GdipGetImageGraphicsContext");
    get(g.DeleteGraphics, "GdipDeleteGraphics");
    get(g.DisposeImage, "GdipDisposeImage");
    get(g.GetImageWidth, "GdipGetImageWidth");
    get(g.GetImageHeight, "GdipGetImageHeight");
    get(g.BitmapLockBits, "GdipBitmapLockBits");
    get(g.BitmapUnlockBits, "GdipBitmapUnlockBits");
    get(g.SaveImageToFile, "GdipSaveImageToFile");
    get(g.SetTextRenderingHint, "GdipSetTextRenderingHint");
    get(g.SetClipRectI, "GdipSetClipRectI");
    get(g.CreateFontFamilyFromName, "GdipCreateFontFamilyFromName");
    get(g.GetGenericFontFamilySansSerif, "GdipGetGenericFontFamilySansSerif");
    get(g.DeleteFontFamily, "GdipDeleteFontFamily");
    get(g.CreateFont, "GdipCreateFont");
    get(g.DeleteFont, "GdipDeleteFont");
    get(g.StringFormatGetGenericTypographic, "GdipStringFormatGetGenericTypographic");
    get(g.CloneStringFormat, "GdipCloneStringFormat");
    get(g.SetStringFormatAlign, "GdipSetStringFormatAlign");
    get(g.SetStringFormatLineAlign, "GdipSetStringFormatLineAlign");
    get(g.SetStringFormatFlags, "GdipSetStringFormatFlags");
    get(g.SetStringFormatTrimming, "GdipSetStringFormatTrimming");
    get(g.DeleteStringFormat, "GdipDeleteStringFormat");
    get(g.CreateSolidFill, "GdipCreateSolidFill");
    get(g.DeleteBrush, "GdipDeleteBrush");
    get(g.DrawString, "GdipDrawString");
    get(g.MeasureString, "GdipMeasureString");
    g.ok = all;
    return g;
  }();
  return api;
}

// The size limit keeps the narrowing to UINT for the stream exact.
bool DecodeImage(const void* data, size_t size, Picture* out) {
  const Gdip& g = GdipApi();
  if (!g.ok || !data || size == 0 || size > 0x7FFFFFFF) return false;
  zin::com_ptr<IStream> stream(::SHCreateMemStream(static_cast<const BYTE*>(data), UINT(size)));
  if (!stream) return false;
  void* bmp = nullptr;
  if (g.CreateBitmapFromStream(stream.get(), &bmp) != 0 || !bmp) return false;
  // Declared after the stream, so it runs first on exit: GDI+ may still read from the stream as
  // long as the bitmap exists.
  zin::ScopeExit dispose([&] { g.DisposeImage(bmp); });
  // The status of the two size calls is not needed, as a failed one leaves its zero, which the
  // next check rejects.
  UINT w = 0, h = 0;
  g.GetImageWidth(bmp, &w);
  g.GetImageHeight(bmp, &h);
  // At the limit of 16384 by 16384 the pixels take 1 GiB.
  if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
  INT rect[4] = {0, 0, INT(w), INT(h)};
  GpBitmapData bd{};
  // Asking for PARGB makes GDI+ convert whatever the file holds, premultiply it, and give images
  // without alpha a full one.
  if (g.BitmapLockBits(bmp, rect, 1 /* read */, kPixelFormat32bppPARGB, &bd) != 0) return false;
  out->width = int(w);
  out->height = int(h);
  out->px.resize(size_t(w) * h);
  // Copied row by row because the stride may be wider than w * 4, or negative for a bottom-up
  // buffer. The ptrdiff_t cast keeps the offset signed in that case.
  for (UINT y = 0; y < h; ++y)
    std::memcpy(&out->px[size_t(y) * w], static_cast<BYTE*>(bd.Scan0) + ptrdiff_t(y) * bd.Stride,
                w * 4);
  g.BitmapUnlockBits(bmp, &bd);
  return true;
}

namespace {

// pugixml hands its output over in pieces, so each write appends.
struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// nanosvg takes the unitless coordinates of a gradient in bounding-box units
// (the default) as user-space pixels: x2="1" then spans one pixel and the
// shape shows the end colour only. Such values are rewritten as the
// percentages of the box they mean, which nanosvg reads right. Returns the
// changed document, or nothing when there is nothing to change.
std::string GradientBoxUnitsAsPercent(const void* data, size_t size) {
  pugi::xml_document doc;
  // A document pugixml cannot parse also gives an empty result, and RenderSvg then tries the
  // original bytes.
  if (!doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_utf8)) return std::string();
  struct Walker : pugi::xml_tree_walker {
    bool changed = false;
    bool for_each(pugi::xml_node& n) override {
      // Returning true means "go on" here; false would stop the walk over the whole document.
      if (n.type() != pugi::node_element) return true;
      std::wstring name = n.name();
      if (name != L"linearGradient" && name != L"radialGradient") return true;
      // In this mode the numbers really are user-space coordinates and must stay as they are.
      if (std::wstring(n.attribute(L"gradientUnits").value()) == L"userSpaceOnUse") return true;
      for (const wchar_t* key : {L"x1", L"y1", L"x2", L"y2", L"cx", L"cy", L"r", L"fx", L"fy"}) {
        pugi::xml_attribute a = n.attribute(key);
        if (!a) continue;
        const wchar_t* v = a.value();
        wchar_t* end = nullptr;
        // "0.5" is read to its end and becomes "50%". "50%" stops at the percent sign and "10px"
        // at the unit, so both are left alone; text without a leading number moves end nowhere.
        double d = std::wcstod(v, &end);
        if (end == v) continue;
        while (*end == L' ') ++end;
        if (*end) continue;  // has a unit or a percent sign already
        wchar_t buf[64];
        std::swprintf(buf, 64, L"%g%%", d * 100.0);
        a.set_value(buf);
        changed = true;
      }
      return true;
    }
  } walker;
  doc.traverse(walker);
  if (!walker.changed) return std::string();
  StringWriter w;
  doc.save(w, L"", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.text;
}

}  // namespace

// Factors outside (0, 16] are refused before any parsing.
bool RenderSvg(const void* data, size_t size, double factor, Picture* out) {
  if (!data || size == 0 || factor <= 0 || factor > 16) return false;
  std::string fixed = GradientBoxUnitsAsPercent(data, size);
  // From here data may point into fixed, which therefore has to live until the text is copied
  // below.
  if (!fixed.empty()) data = fixed.data(), size = fixed.size();
  // nsvgParse changes its input: parse a terminated copy.
  std::vector<char> text(static_cast<const char*>(data), static_cast<const char*>(data) + size);
  text.push_back('\0');
  NSVGimage* image = nsvgParse(text.data(), "px", 96.0f);
  if (!image) return false;
  zin::ScopeExit free_image([&] { nsvgDelete(image); });
  // Truncated twice on purpose, to match the size promised in the header: a width of 33.5 at
  // factor 1.5 gives 33 * 1.5 = 49.5, so 49, while a single truncation would give 50.
  int w = int(int(image->width) * factor), h = int(int(image->height) * factor);
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
  NSVGrasterizer* rast = nsvgCreateRasterizer();
  if (!rast) return false;
  zin::ScopeExit free_rast([&] { nsvgDeleteRasterizer(rast); });
  std::vector<unsigned char> rgba(size_t(w) * h * 4, 0);
  nsvgRasterize(rast, image, 0, 0, float(factor), rgba.data(), w, h, w * 4);
  out->width = w;
  out->height = h;
  out->px.resize(size_t(w) * h);
  // nanosvg writes the bytes R, G, B, A with straight alpha. FF 00 00 80 becomes 0x80FF0000 and is
  // then premultiplied like every other Picture.
  for (size_t i = 0; i < out->px.size(); ++i) {
    const unsigned char* p = &rgba[i * 4];
    uint32_t argb = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    out->px[i] = Premultiply(argb);
  }
  return true;
}

bool SavePng(const Picture& pic, const wchar_t* path) {
  const Gdip& g = GdipApi();
  if (!g.ok || pic.width <= 0 || pic.height <= 0) return false;
  // PNG stores straight alpha: un-premultiply into an ARGB bitmap.
  std::vector<uint32_t> straight(pic.px.size());
  for (size_t i = 0; i < pic.px.size(); ++i) {
    uint32_t c = pic.px[i], a = c >> 24;
    // Fully transparent pixels carry no colour, and skipping them avoids a division by zero below.
    if (a == 0) { straight[i] = 0; continue; }
    // Rounds to nearest: v = 64 at a = 128 gives (16320 + 64) / 128 = 128. The clamp holds a
    // channel larger than its alpha, which correct premultiplied data does not have, within a
    // byte.
    auto u = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
    straight[i] = (a << 24) | (u((c >> 16) & 0xFF) << 16) | (u((c >> 8) & 0xFF) << 8) | u(c & 0xFF);
  }
  void* bmp = nullptr;
  // GDI+ does not copy this buffer, so straight must stay alive until DisposeImage. The rows are
  // taken as packed, so pic.px has to hold width * height pixels.
  if (g.CreateBitmapFromScan0(pic.width, pic.height, pic.width * 4, kPixelFormat32bppARGB,
                              reinterpret_cast<BYTE*>(straight.data()), &bmp) != 0)
    return false;
  static const CLSID kPng = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
  bool ok = g.SaveImageToFile(bmp, path, &kPng, nullptr) == 0;
  g.DisposeImage(bmp);
  return ok;
}

}  // namespace skinui
