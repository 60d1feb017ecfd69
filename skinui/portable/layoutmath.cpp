/*
 * Computes child rectangles for a container from plain numbers, with no access to controls or
 * windows. LayoutChildren makes two passes: the first adds up the fixed space and counts the
 * children without a size on the main axis, and the second places each child and moves a cursor
 * along that axis. Floating children bypass the cursor and go through PlaceFloat. Each visible
 * child ends in CenterIn, which may shift it without affecting its neighbours.
 */
#include "layoutmath.h"

#include <algorithm>

namespace skinui {

IRect CenterIn(const IRect& child, const IRect& rc, bool horizontal, bool vertical) {
  IRect r = child;
  if (horizontal) {
    int w = r.width();
    // Each half is truncated on its own, which can differ by a pixel from halving the difference:
    // a width of 5 in 10 starts at 5 - 2 = 3, whereas PlaceFloat would give 2.
    r.left = rc.left + rc.width() / 2 - w / 2;
    r.right = r.left + w;
  }
  if (vertical) {
    int h = r.height();
    r.top = rc.top + rc.height() / 2 - h / 2;
    r.bottom = r.top + h;
  }
  return r;
}

namespace {

IRect PlaceFloat(const LayoutItem& it, const IRect& rc) {
  // A zero size falls back to the size of pos. An alignment flag replaces the pos offset on its
  // axis, and centring wins over right or bottom because it is tested later.
  int w = it.width ? it.width : it.pos.width();
  int h = it.height ? it.height : it.pos.height();
  int x = rc.left + it.pos.left, y = rc.top + it.pos.top;
  if (it.float_align & kAlignRight) x = rc.right - w;
  if (it.float_align & kAlignHCenter) x = rc.left + (rc.width() - w) / 2;
  if (it.float_align & kAlignBottom) y = rc.bottom - h;
  if (it.float_align & kAlignVCenter) y = rc.top + (rc.height() - h) / 2;
  return IRect{x, y, x + w, y + h};
}

}  // namespace

std::vector<IRect> LayoutChildren(LayoutKind kind, const IRect& rc, const IRect& inset,
                                  const std::vector<LayoutItem>& items) {
  std::vector<IRect> out(items.size());
  IRect in{rc.left + inset.left, rc.top + inset.top, rc.right - inset.right,
           rc.bottom - inset.bottom};
  const bool vert = kind == LayoutKind::kVertical, horz = kind == LayoutKind::kHorizontal;
  // Space of the fixed parts along the main axis, and the number of free children.
  int fixed = 0, free_count = 0;
  for (const auto& it : items) {
    if (!it.visible || it.floating) continue;
    if (vert) {
      fixed += it.padding.top + it.padding.bottom + it.height;
      if (!it.height) ++free_count;
    } else if (horz) {
      fixed += it.padding.left + it.padding.right + it.width;
      if (!it.width) ++free_count;
    }
  }
  int avail = vert ? in.height() : in.width();
  // When the fixed parts exceed the room this is 0, so free children shrink to nothing and the
  // fixed ones run past the inset area.
  int free_total = std::max(0, avail - fixed);
  int free_each = free_count ? free_total / free_count : 0;
  int free_left = free_count;
  int cursor = vert ? in.top : in.left;
  for (size_t i = 0; i < items.size(); ++i) {
    const LayoutItem& it = items[i];
    // The slot keeps its empty rectangle, so out stays index for index with items.
    if (!it.visible) continue;
    IRect r;
    if (it.floating) {
      // Floats are placed against the full rc, not the inset area, and leave the cursor alone.
      r = PlaceFloat(it, rc);
    } else if (vert) {
      int h = it.height;
      // The last free child takes the rounding remainder, so the space is used up exactly: 100
      // shared by three gives 33, 33 and 34.
      if (!h) h = --free_left ? free_each : free_total - free_each * (free_count - 1);
      int w = it.width ? it.width : std::max(0, in.width() - it.padding.left - it.padding.right);
      cursor += it.padding.top;
      r = IRect{in.left + it.padding.left, cursor, in.left + it.padding.left + w, cursor + h};
      cursor += h + it.padding.bottom;
    } else if (horz) {
      int w = it.width;
      if (!w) w = --free_left ? free_each : free_total - free_each * (free_count - 1);
      int h = it.height ? it.height : std::max(0, in.height() - it.padding.top - it.padding.bottom);
      cursor += it.padding.left;
      r = IRect{cursor, in.top + it.padding.top, cursor + w, in.top + it.padding.top + h};
      cursor += w + it.padding.right;
    } else {
      // Without a main axis each child gets the same inset area, so children may overlap.
      int w = it.width ? it.width : std::max(0, in.width() - it.padding.left - it.padding.right);
      int h = it.height ? it.height : std::max(0, in.height() - it.padding.top - it.padding.bottom);
      r = IRect{in.left + it.padding.left, in.top + it.padding.top, in.left + it.padding.left + w,
                in.top + it.padding.top + h};
    }
    r = CenterIn(r, rc, it.hcenter, it.vcenter);
    out[i] = r;
  }
  return out;
}

}  // namespace skinui
