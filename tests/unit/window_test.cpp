// Pure rules of the installer window: DPI snapping, the folder chooser's
// result, the free-space message, the path placeholder and the progress steps.
#include <gtest/gtest.h>

#include "installrules.h"

using namespace zin;

TEST(WindowRules, SnapDpi) {
  // Values from 96 up drop to the nearest step below, with steps of 24 from 96 to 192: 143 gives
  // 120. Values under 96 pass unchanged and those above 192 are held at 192.
  const struct { int in, out; } cases[] = {
      {72, 72}, {95, 95}, {96, 96}, {119, 96}, {120, 120}, {143, 120}, {144, 144},
      {167, 144}, {168, 168}, {191, 168}, {192, 192}, {480, 192}};
  for (auto& c : cases) EXPECT_EQ(SnapDpi(c.in), c.out) << c.in;
}

TEST(WindowRules, ChosenInstallPath) {
  // If the part after the last "\" or "/" equals the base, the path stays as it is; otherwise the
  // base is appended, with a "\" only where no separator ends the path. The whole last part is
  // compared, so MyZelvo does not count as Zelvo.
  const struct { const wchar_t *chosen, *base, *want; } cases[] = {
      {L"C:\\Apps\\Zelvo", L"Zelvo", L"C:\\Apps\\Zelvo"},          // already the base name
      {L"C:\\Apps\\zelvo", L"Zelvo", L"C:\\Apps\\zelvo\\Zelvo"},   // compared case-sensitively
      {L"C:\\Apps", L"Zelvo", L"C:\\Apps\\Zelvo"},
      {L"D:\\", L"Zelvo", L"D:\\Zelvo"},                            // drive root: no second "\"
      {L"C:\\Apps\\", L"Zelvo", L"C:\\Apps\\Zelvo"},
      {L"C:\\Apps/", L"Zelvo", L"C:\\Apps/Zelvo"},
      {L"C:\\Apps/Zelvo", L"Zelvo", L"C:\\Apps/Zelvo"},
      {L"C:\\Apps\\MyZelvo", L"Zelvo", L"C:\\Apps\\MyZelvo\\Zelvo"},
      {L"C:\\Apps", L"", L"C:\\Apps\\"},
      {L"C:\\Apps\\", L"", L"C:\\Apps\\"},                          // empty last part equals empty base
  };
  for (auto& c : cases) EXPECT_EQ(ChosenInstallPath(c.chosen, c.base), c.want) << c.chosen;
}

TEST(WindowRules, FreeSpaceMessage) {
  // A megabyte is 1048576 bytes here: 111142715 / 1048576 is about 105.994, shown with two
  // decimals.
  EXPECT_EQ(FreeSpaceMessage(111142715),
            L"磁盘剩余可用空间不足,安装程序需要105.99MB的空间来完成安装！");
  EXPECT_EQ(FreeSpaceMessage(0), L"磁盘剩余可用空间不足,安装程序需要0.00MB的空间来完成安装！");
  // Single precision: 2^60 bytes is exactly 2^40 MB.
  EXPECT_EQ(FreeSpaceMessage(1ull << 60),
            L"磁盘剩余可用空间不足,安装程序需要1099511627776.00MB的空间来完成安装！");
}

TEST(WindowRules, ParseNeedBytes) {
  // Leading blanks are skipped and reading stops at the first character that is not a digit, so
  // "1e+18" is 1 and not a power of ten. Text without leading digits gives 0, and the largest
  // 64-bit value still fits.
  EXPECT_EQ(ParseNeedBytes(L"111142715"), 111142715u);
  EXPECT_EQ(ParseNeedBytes(L"  42abc"), 42u);
  EXPECT_EQ(ParseNeedBytes(L"1e+18"), 1u);
  EXPECT_EQ(ParseNeedBytes(L""), 0u);
  EXPECT_EQ(ParseNeedBytes(L"x1"), 0u);
  EXPECT_EQ(ParseNeedBytes(L"18446744073709551615"), 18446744073709551615ull);
}

TEST(WindowRules, Placeholder) {
  std::wstring name;
  // The name is what stands between the first two "$" signs; later pairs are ignored and a single
  // "$" is no placeholder.
  ASSERT_TRUE(PlaceholderName(L"$global_install_path$", &name));
  EXPECT_EQ(name, L"global_install_path");
  ASSERT_TRUE(PlaceholderName(L"a$x$b$y$", &name));
  EXPECT_EQ(name, L"x");
  EXPECT_FALSE(PlaceholderName(L"C:\\Program Files\\Zelvo", &name));
  EXPECT_FALSE(PlaceholderName(L"C:\\$oops", &name));
  // Each occurrence is replaced, not only the first. With an empty name the token searched for is
  // "$$".
  EXPECT_EQ(ReplacePlaceholder(L"$p$\\sub $p$", L"p", L"C:\\Z"), L"C:\\Z\\sub C:\\Z");
  EXPECT_EQ(ReplacePlaceholder(L"$$", L"", L"v"), L"v");
}

TEST(WindowRules, Progress) {
  EXPECT_EQ(ProgressElapse(67224426), 208);
  EXPECT_EQ(ProgressElapse(0), 0);
  // A step adds 2 but stops at 98 of 100, so stepping alone never shows completion; a value
  // already at 100 stays there.
  EXPECT_EQ(ProgressStep(0, 100), 2);
  EXPECT_EQ(ProgressStep(96, 100), 98);
  EXPECT_EQ(ProgressStep(98, 100), 98);
  EXPECT_EQ(ProgressStep(100, 100), 100);
  // The escape is the full-width percent sign. The ")" after it ends the hex digits; a digit or a
  // letter from A to F there would be read as part of the escape.
  EXPECT_EQ(ProgressLabel(98), L"安装中...  (98\xFF05)");
  // The index runs through 0, 1 and 2 and then starts again, matching the number in the image
  // name.
  EXPECT_EQ(NextBackgroundIndex(0), 1);
  EXPECT_EQ(NextBackgroundIndex(2), 0);
  EXPECT_EQ(BackgroundImage(2), L"Image/InstallBk2.png");
}
