// 32-bit premultiplied BGRA pixel operations of the paint pass: fills and
// image drawing with nine-slice corners. Pure logic.
#pragma once
#include <cstdint>
#include <vector>

#include "imagestring.h"

namespace skinui {

struct PixelView {
  uint32_t* px = nullptr;  // premultiplied 0xAARRGGBB, top-down rows
  int width = 0, height = 0;
  int stride = 0;          // pixels per row
  uint32_t* row(int y) const { return px + size_t(y) * stride; }
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> px;  // premultiplied, stride = width
  PixelView view() { return PixelView{px.data(), width, height, width}; }
};

// 0xAARRGGBB straight alpha -> premultiplied.
uint32_t Premultiply(uint32_t argb);
IRect Intersect(const IRect& a, const IRect& b);

void FillRect(const PixelView& dst, const IRect& r, uint32_t argb, const IRect& clip);
// Blends a premultiplied picture: source rectangle src (clipped to the
// picture; the destination shrinks in proportion) into dst rectangle, with
// corner widths kept unscaled (nine-slice) when corner is not empty.
void DrawPicture(const PixelView& dst, const Picture& pic, IRect src, IRect dest,
                 const IRect& corner, const IRect& clip);

// Soft shadow: alpha mask of a rectangle of size w x h blurred over radius,
// placed with margin radius on every side; colour premultiplied by strength.
void MakeShadow(Picture* out, int w, int h, int radius, int corner_radius, uint32_t argb);

}  // namespace skinui
