// Cases found by the Wine-side hardening runs, kept as regression tests.
#include <gtest/gtest.h>

#include "portable/raster.h"

using namespace skinui;

// A layout with a window of 100000 x 100000 pixels ended the installer with
// std::length_error: the shadow's pixel count overflowed.
TEST(HardenShadow, SizesNoBitmapCanHoldCastNoShadow) {
  struct Case {
    int w, h, radius;
  } cases[] = {{100000, 100000, 14}, {100000, 10, 14}, {10, 100000, 14}, {0, 10, 14},
               {-50, 10, 14},        {10, -50, 14},    {10, 10, -3},     {65536, 65536, 0}};
  for (const Case& c : cases) {
    Picture p;
    p.width = 5;
    MakeShadow(&p, c.w, c.h, c.radius, 6, 0x58000000);
    EXPECT_EQ(p.width, 0) << c.w << "x" << c.h;
    EXPECT_EQ(p.height, 0) << c.w << "x" << c.h;
    EXPECT_TRUE(p.px.empty()) << c.w << "x" << c.h;
  }
}

TEST(HardenShadow, OrdinarySizeKeepsItsShadow) {
  Picture p;
  MakeShadow(&p, 600, 460, 14, 6, 0x58000000);
  EXPECT_EQ(p.width, 628);
  EXPECT_EQ(p.height, 488);
  EXPECT_EQ(p.px.size(), size_t(628) * 488);
  EXPECT_NE(p.px[size_t(5) * 628 + 300], 0u);    // above the window: shadow
  EXPECT_EQ(p.px[size_t(244) * 628 + 314] >> 24, 0u);  // under the window: none
}
