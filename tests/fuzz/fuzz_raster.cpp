// Paint pass pixel operations: fills, picture drawing with nine-slice
// corners and clipping, and the shadow mask, on small bitmaps with
// rectangles anywhere.
#include "fuzzcommon.h"
#include "portable/raster.h"

// Runs up to seven operations on one small bitmap, so later ones work on what earlier ones left,
// then checks that the guard words around it survived. Pixels, picture and operations all come
// from one cursor, in that order. Intersection and premultiplication are checked on their own at
// the end.
FUZZ_SANITIZER_DEFAULTS

namespace {

// 56 of the 256 byte values give a far coordinate; the bound keeps the difference of two, at most
// 40000000, within int.
int Coord(fuzz::Cursor& in) {
  uint8_t k = in.U8();
  if (k < 200) return in.Int(-80, 80);
  return in.Int(-20000000, 20000000);
}
skinui::IRect Rect(fuzz::Cursor& in) { return skinui::IRect{Coord(in), Coord(in), Coord(in), Coord(in)}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Cursor in(data, size);
  // Destination with a stride wider than its rows and guard rows around it.
  const int w = in.Int(0, 48), h = in.Int(0, 48), stride = w + in.Int(0, 8);
  const uint32_t kGuard = 0xDEADBEEF;
  // One word, a guard row, h rows, a guard row, one word: w 3, h 2, stride 4 takes 4 * 4 + 2 = 18
  // words and puts pixel (0, 0) at index 5.
  std::vector<uint32_t> mem(size_t(stride) * (h + 2) + 2, kGuard);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mem[1 + size_t(y + 1) * stride + x] = in.U32();
  skinui::PixelView dst{mem.data() + 1 + stride, w, h, stride};

  skinui::Picture pic;
  pic.width = in.Int(0, 40);
  pic.height = in.Int(0, 40);
  pic.px.resize(size_t(pic.width) * pic.height);
  for (auto& p : pic.px) p = skinui::Premultiply(in.U32());

  const int ops = in.U8() % 8;
  for (int k = 0; k < ops; ++k) {
    switch (in.U8() % 3) {
      case 0: skinui::FillRect(dst, Rect(in), in.U32(), Rect(in)); break;
      case 1: {
        skinui::IRect src = Rect(in), dest = Rect(in), corner = Rect(in), clip = Rect(in);
        skinui::DrawPicture(dst, pic, src, dest, corner, clip);
        break;
      }
      default: {
        skinui::Picture shadow;
        skinui::MakeShadow(&shadow, in.Int(0, 64), in.Int(0, 64), in.Int(0, 24), in.Int(0, 16), in.U32());
        FUZZ_CHECK(shadow.px.size() == size_t(shadow.width) * shadow.height);
        skinui::DrawPicture(dst, shadow, skinui::IRect{0, 0, shadow.width, shadow.height}, Rect(in),
                            skinui::IRect{}, Rect(in));
      }
    }
  }
  // Nothing outside the rows' width was touched.
  for (int y = -1; y <= h; ++y)
    for (int x = 0; x < stride; ++x)
      if (y < 0 || y >= h || x >= w) FUZZ_CHECK(mem[1 + size_t(y + 1) * stride + x] == kGuard);
  FUZZ_CHECK(mem.front() == kGuard && mem.back() == kGuard);

  skinui::IRect a = Rect(in), b = Rect(in);
  skinui::IRect i = skinui::Intersect(a, b);
  // The inputs may be inverted or disjoint; the result must still not be inverted.
  FUZZ_CHECK(i.right >= i.left && i.bottom >= i.top);
  uint32_t c = in.U32(), pm = skinui::Premultiply(c);
  FUZZ_CHECK((pm >> 24) == (c >> 24));
  // No colour byte may exceed alpha: with alpha 128, each is at most 128.
  for (int sh = 0; sh < 24; sh += 8) FUZZ_CHECK(((pm >> sh) & 0xFF) <= (pm >> 24) || (c >> 24) == 255);
  return 0;
}
