// Layout arithmetic: children of a stack, vertical or horizontal layout.
// Hidden children get an empty rectangle; fixed sizes are kept; centring
// keeps the size.
#include "fuzzcommon.h"
#include "portable/layoutmath.h"

FUZZ_SANITIZER_DEFAULTS

namespace {

// Values as the layout attributes give them: rectangles from the rectangle
// parser (below ten million each way, then scaled up to 2x), sizes from the
// integer reading scaled the same way.
int Coord(fuzz::Cursor& in) { return in.Int(-20000000, 20000000); }
int Size(fuzz::Cursor& in) {
  uint8_t k = in.U8();
  if (k < 160) return in.Int(0, 2000);
  if (k < 250) return in.Int(-20000000, 20000000);
  return in.Int(0, 20000000);
}
skinui::IRect Rect(fuzz::Cursor& in, bool small) {
  if (small) return skinui::IRect{in.Int(-50, 2000), in.Int(-50, 2000), in.Int(-50, 2000), in.Int(-50, 2000)};
  return skinui::IRect{Coord(in), Coord(in), Coord(in), Coord(in)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Cursor in(data, size);
  const uint8_t mode = in.U8();
  const bool small = mode & 0x10;
  const skinui::LayoutKind kind = skinui::LayoutKind(mode % 3);
  skinui::IRect rc = Rect(in, small), inset = Rect(in, true);
  std::vector<skinui::LayoutItem> items(in.U8() % 24);
  for (auto& it : items) {
    uint8_t f = in.U8();
    it.visible = !(f & 1);
    it.floating = f & 2;
    it.hcenter = f & 4;
    it.vcenter = f & 8;
    it.float_align = (f >> 4) & 15;
    it.width = small ? in.Int(0, 2000) : Size(in);
    it.height = small ? in.Int(0, 2000) : Size(in);
    it.padding = Rect(in, true);
    it.pos = Rect(in, small);
  }
  std::vector<skinui::IRect> out = skinui::LayoutChildren(kind, rc, inset, items);
  FUZZ_CHECK(out.size() == items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    const skinui::IRect& r = out[i];
    if (!it.visible) {
      FUZZ_CHECK(r == skinui::IRect{});
      continue;
    }
    if (!small) continue;
    if (it.width && !it.floating && kind != skinui::LayoutKind::kHorizontal) FUZZ_CHECK(r.width() == it.width);
    if (it.width && (kind == skinui::LayoutKind::kHorizontal || it.floating)) FUZZ_CHECK(r.width() == it.width);
    if (it.height) FUZZ_CHECK(r.height() == it.height);
  }
  skinui::IRect child = Rect(in, small);
  skinui::IRect centred = skinui::CenterIn(child, rc, true, true);
  if (small) {
    FUZZ_CHECK(centred.width() == child.width() && centred.height() == child.height());
    FUZZ_CHECK(centred.left == rc.left + rc.width() / 2 - child.width() / 2);
  }
  FUZZ_CHECK(skinui::CenterIn(child, rc, false, false) == child);
  return 0;
}
