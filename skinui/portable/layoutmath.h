// Layout arithmetic of the control tree: placing children in a container,
// a vertical or a horizontal layout. Sizes come in already scaled.
#pragma once
#include <vector>

#include "imagestring.h"

namespace skinui {

enum class LayoutKind { kStack, kVertical, kHorizontal };

enum FloatAlign : unsigned {
  kAlignNone = 0,
  kAlignRight = 1,
  kAlignBottom = 2,
  kAlignHCenter = 4,
  kAlignVCenter = 8,
};

struct LayoutItem {
  bool visible = true;
  bool floating = false;
  int width = 0, height = 0;  // fixed size; 0 = takes its share of the free space
  IRect padding;              // left, top, right, bottom
  IRect pos;                  // floating: rectangle relative to the parent's rectangle
  unsigned float_align = kAlignNone;
  bool hcenter = false, vcenter = false;  // horzpaddingcenter, vertpaddingcenter
};

// Rectangles of the children of a parent with rectangle rc and inset; hidden
// children get an empty rectangle and take no space.
std::vector<IRect> LayoutChildren(LayoutKind kind, const IRect& rc, const IRect& inset,
                                  const std::vector<LayoutItem>& items);

// The centring rule: the child keeps its size and is centred in rc
// (left = rc.left + rc.width / 2 - width / 2, integer halves).
IRect CenterIn(const IRect& child, const IRect& rc, bool horizontal, bool vertical);

}  // namespace skinui
