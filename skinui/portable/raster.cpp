/*
 * Draws premultiplied 32-bit pixels into a caller's buffer on the CPU: solid fills, pictures
 * copied or stretched, and a computed window shadow. DrawPicture cuts the source to the picture,
 * splits it into one or nine slices and hands each to Piece, which copies at equal size or else
 * samples bilinearly. Fills and slices are cut to the clip and the buffer before any pixel is
 * touched, and both end in Blend, which relies on premultiplied input. No state is kept between
 * calls.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace skinui {
namespace {

// Source-over for two premultiplied pixels, handling two channels per multiplication. Since no
// colour channel exceeds its alpha, source plus scaled destination stays at or below sa + (255 -
// sa) = 255, so the plain additions at the end can't carry into the next channel. A straight-alpha
// colour would break that.
inline uint32_t Blend(uint32_t d, uint32_t s) {
  uint32_t sa = s >> 24;
  if (sa == 255) return s;
  if (sa == 0 && (s & 0xFFFFFF) == 0) return d;
  uint32_t inv = 255 - sa;
  uint32_t rb = (d & 0x00FF00FF) * inv;
  uint32_t ag = ((d >> 8) & 0x00FF00FF) * inv;
  // Divides both 16-bit lanes by 255 with rounding. A lane peaks at 65025 + 128 + 254 = 65407, so
  // nothing spills into its neighbour. For channel 255 and inv 127: 32385 + 128 + 126 = 32639, and
  // shifting by 8 gives 127.
  rb = ((rb + 0x00800080 + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  ag = (ag + 0x00800080 + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
  return s + rb + ag;
}

// Bilinear sample at fixed point 16.16 (clamped to the picture's source area).
inline uint32_t Sample(const Picture& p, int fx, int fy, const IRect& a) {
  int x0 = fx >> 16, y0 = fy >> 16;
  int wx = (fx >> 8) & 0xFF, wy = (fy >> 8) & 0xFF;
  int x1 = x0 + 1, y1 = y0 + 1;
  // Clamping to the slice rather than the whole picture keeps a stretched slice from mixing in
  // pixels of the slice beside it.
  x0 = std::clamp(x0, a.left, a.right - 1);
  x1 = std::clamp(x1, a.left, a.right - 1);
  y0 = std::clamp(y0, a.top, a.bottom - 1);
  y1 = std::clamp(y1, a.top, a.bottom - 1);
  const uint32_t* r0 = p.px.data() + size_t(y0) * p.width;
  const uint32_t* r1 = p.px.data() + size_t(y1) * p.width;
  uint32_t c00 = r0[x0], c01 = r0[x1], c10 = r1[x0], c11 = r1[x1];
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    int v00 = (c00 >> sh) & 0xFF, v01 = (c01 >> sh) & 0xFF;
    int v10 = (c10 >> sh) & 0xFF, v11 = (c11 >> sh) & 0xFF;
    int top = v00 * (256 - wx) + v01 * wx;
    int bot = v10 * (256 - wx) + v11 * wx;
    // The four weights add up to 256 * 256 = 65536, so the shift by 16 removes them again and 1 <<
    // 15 rounds to nearest.
    int v = (top * (256 - wy) + bot * wy + (1 << 15)) >> 16;
    out |= uint32_t(std::min(v, 255)) << sh;
  }
  return out;
}

// One piece: src rectangle of the picture to dest rectangle, clipped.
void Piece(const PixelView& dst, const Picture& p, const IRect& src, const IRect& dest,
           const IRect& clip) {
  if (src.empty() || dest.empty()) return;
  // Cutting to the buffer here is what lets the loops below index rows and columns without further
  // checks.
  IRect c = Intersect(Intersect(dest, clip), IRect{0, 0, dst.width, dst.height});
  if (c.empty()) return;
  if (src.width() == dest.width() && src.height() == dest.height()) {
    for (int y = c.top; y < c.bottom; ++y) {
      // The pointer is shifted so that the destination column indexes the source too: with
      // src.left 10 and dest.left 100, s[100] is column 10.
      const uint32_t* s = p.px.data() + size_t(src.top + y - dest.top) * p.width + src.left - dest.left;
      uint32_t* d = dst.row(y);
      for (int x = c.left; x < c.right; ++x) d[x] = Blend(d[x], s[x]);
    }
    return;
  }
  // Pixel centres map to pixel centres.
  long long sx = ((long long)(src.width()) << 16) / dest.width();
  // Steps are 16.16 source pixels per destination pixel. Stretching 2 pixels to 4 gives a step of
  // 0.5 and sample positions -0.25, 0.25, 0.75 and 1.25; the first is then held at the source
  // edge.
  long long sy = ((long long)(src.height()) << 16) / dest.height();
  for (int y = c.top; y < c.bottom; ++y) {
    int fy = int(((long long)src.top << 16) + (2 * (y - dest.top) + 1) * sy / 2 - 0x8000);
    if (fy < (src.top << 16)) fy = src.top << 16;
    uint32_t* d = dst.row(y);
    for (int x = c.left; x < c.right; ++x) {
      int fx = int(((long long)src.left << 16) + (2 * (x - dest.left) + 1) * sx / 2 - 0x8000);
      if (fx < (src.left << 16)) fx = src.left << 16;
      d[x] = Blend(d[x], Sample(p, fx, fy, src));
    }
  }
}

}  // namespace

uint32_t Premultiply(uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a == 255) return argb;
  // Adding 127 before the division rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
  auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
  return (a << 24) | (m((argb >> 16) & 0xFF) << 16) | (m((argb >> 8) & 0xFF) << 8) | m(argb & 0xFF);
}

IRect Intersect(const IRect& a, const IRect& b) {
  IRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  // Rectangles that don't meet give zero width or height, never a negative one, so pixel loops
  // over the result simply don't run.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void FillRect(const PixelView& dst, const IRect& r, uint32_t argb, const IRect& clip) {
  IRect c = Intersect(Intersect(r, clip), IRect{0, 0, dst.width, dst.height});
  // The colour comes in with straight alpha and is converted once for the whole fill.
  uint32_t s = Premultiply(argb);
  for (int y = c.top; y < c.bottom; ++y) {
    uint32_t* d = dst.row(y);
    for (int x = c.left; x < c.right; ++x) d[x] = Blend(d[x], s);
  }
}

void DrawPicture(const PixelView& dst, const Picture& pic, IRect src, IRect dest,
                 const IRect& corner, const IRect& clip) {
  if (pic.width <= 0 || pic.height <= 0 || src.empty() || dest.empty()) return;
  // Clip the source to the picture; the destination keeps the same mapping.
  IRect inside = Intersect(src, IRect{0, 0, pic.width, pic.height});
  if (inside.empty()) return;
  if (!(inside == src)) {
    // Moves a source edge to its place in the destination by proportion. A source of 0..100 on a
    // picture 50 wide, drawn to 0..200, becomes 0..50 drawn to 0..100. The divisor can't be zero
    // because an empty src has already returned.
    auto map = [](int v, int s0, int s1, int d0, int d1) {
      return d0 + int((long long)(v - s0) * (d1 - d0) / (s1 - s0));
    };
    dest = IRect{map(inside.left, src.left, src.right, dest.left, dest.right),
                 map(inside.top, src.top, src.bottom, dest.top, dest.bottom),
                 map(inside.right, src.left, src.right, dest.left, dest.right),
                 map(inside.bottom, src.top, src.bottom, dest.top, dest.bottom)};
    src = inside;
  }
  if (corner.left <= 0 && corner.top <= 0 && corner.right <= 0 && corner.bottom <= 0) {
    Piece(dst, pic, src, dest, clip);
    return;
  }
  // Nine slices; corners shrink when the source or destination is too small,
  // and a negative corner width is none (slices stay inside the source).
  int cl = std::clamp(corner.left, 0, std::min(src.width(), dest.width()) / 2);
  int cr = std::clamp(corner.right, 0, std::min(src.width(), dest.width()) / 2);
  int ct = std::clamp(corner.top, 0, std::min(src.height(), dest.height()) / 2);
  int cb = std::clamp(corner.bottom, 0, std::min(src.height(), dest.height()) / 2);
  int sx[4] = {src.left, src.left + cl, src.right - cr, src.right};
  int sy[4] = {src.top, src.top + ct, src.bottom - cb, src.bottom};
  int dx[4] = {dest.left, dest.left + cl, dest.right - cr, dest.right};
  int dy[4] = {dest.top, dest.top + ct, dest.bottom - cb, dest.bottom};
  // Edge slices stretch along one axis and the middle along both. Slices that come out empty, such
  // as those of a zero corner, are dropped by Piece.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      Piece(dst, pic, IRect{sx[i], sy[j], sx[i + 1], sy[j + 1]},
            IRect{dx[i], dy[j], dx[i + 1], dy[j + 1]}, clip);
}

void MakeShadow(Picture* out, int w, int h, int radius, int corner_radius, uint32_t argb) {
  *out = Picture{};
  // A window of a size no bitmap can hold (a layout's huge size) casts no
  // shadow; the pixel count must not overflow, nor the block fail to come.
  constexpr int kMaxSide = 16384;
  if (w <= 0 || h <= 0 || radius < 0 || w > kMaxSide || h > kMaxSide || radius > kMaxSide) return;
  int W = w + 2 * radius, H = h + 2 * radius;
  try {
    out->px.assign(size_t(W) * H, 0);
  } catch (const std::bad_alloc&) {
    *out = Picture{};
    return;
  }
  // The size is set only once the pixels exist, so a failed allocation leaves an empty picture,
  // which DrawPicture ignores.
  out->width = W;
  out->height = H;
  // Distance of each pixel outside the rounded rectangle, falling off smoothly.
  double sigma = radius / 2.2;
  double x0 = radius, y0 = radius, x1 = radius + w, y1 = radius + h, cr = corner_radius;
  uint32_t base = argb >> 24;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      double px = x + 0.5, py = y + 0.5;
      // Distance to the rectangle inset by the corner radius; taking the radius off again gives
      // the distance to the rounded edge. With radius 10 and corner 4, the pixel at x = 5 halfway
      // down has qx = 14 - 5.5 = 8.5 and dist 4.5; a base alpha of 128 then falls to 78.
      double qx = std::max({x0 + cr - px, 0.0, px - (x1 - cr)});
      double qy = std::max({y0 + cr - py, 0.0, py - (y1 - cr)});
      double dist = std::sqrt(qx * qx + qy * qy) - cr;
      if (dist <= 0) continue;  // under the window: left empty
      double a = std::exp(-(dist * dist) / (2 * sigma * sigma));
      uint32_t al = uint32_t(a * base + 0.5);
      out->px[size_t(y) * W + x] = Premultiply((al << 24) | (argb & 0xFFFFFF));
    }
  }
}

}  // namespace skinui
