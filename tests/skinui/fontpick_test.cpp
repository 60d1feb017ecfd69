// Font fallback of the toolkit: a face the machine lacks never leaves a text
// without a family that has its glyphs. Run in every prefix kind; in the
// stock one the skin's own face is missing too.
#include <gtest/gtest.h>

#include <string>

#include "boxfont.h"
#include "fontpick.h"
#include "strconv.h"

using namespace skinui;

namespace {

// Texts of the shipped skin and of the window at run time.
const wchar_t* const kTexts[] = {
    L"快速安装", L"我已阅读并同意", L"《安装许可协议》", L"$global_install_path$",
    L"C:\\Program Files (x86)\\Zelvo", L"开机自动启动Zelvo 看图", L"安装中...  (98％)",
    L"扫码关注“Zelvo 看图”公众号", L"最小化", L"",
};

std::string U8(const std::wstring& w) { return zin::WideToUtf8(w); }

TEST(SkinFont, MissingFaceGetsAFamilyWithEveryGlyph) {
  for (const wchar_t* face : {L"Zelvo Missing Face", L"", L"微软雅黑"}) {
    for (const wchar_t* text : kTexts) {
      std::wstring f = FontFamilyFor(face, text);
      SCOPED_TRACE(U8(std::wstring(face) + L" / " + text + L" -> " + f));
      ASSERT_FALSE(f.empty());
      EXPECT_TRUE(GdipHasFamily(f));
      // A face the machine has is the skin's choice and stays, glyphs or not.
      if (f != face) { EXPECT_TRUE(FamilyCovers(f, text)); }
    }
  }
}

TEST(SkinFont, FaceTheMachineHasIsKept) {
  std::wstring f = FontFamilyFor(L"Zelvo Missing Face", L"快速安装");
  ASSERT_TRUE(GdipHasFamily(f));
  EXPECT_EQ(U8(FontFamilyFor(f, L"快速安装")), U8(f));
  EXPECT_EQ(U8(FontFamilyFor(f, L"Latin only")), U8(f));
  if (GdipHasFamily(L"微软雅黑")) { EXPECT_EQ(U8(FontFamilyFor(L"微软雅黑", L"快速安装")), U8(L"微软雅黑")); }
}

TEST(SkinFont, SubstitutedFaceCoversNothing) {
  // GDI draws another face for a name it lacks: that is no coverage.
  EXPECT_FALSE(GdipHasFamily(L"Zelvo Missing Face"));
  EXPECT_FALSE(FamilyCovers(L"Zelvo Missing Face", L"A"));
  EXPECT_FALSE(FamilyCovers(L"", L"A"));
  std::wstring f = FontFamilyFor(L"Zelvo Missing Face", L"A");
  EXPECT_TRUE(FamilyCovers(f, L"A"));
  // U+E000 is a private-use character no font of the test machine has.
  EXPECT_FALSE(FamilyCovers(f, L"A\xE000"));
}

// The host's boxes: a text the system's message font lacks glyphs of is drawn
// in a family that has them all (checked through GDI+, apart from the GDI
// check the choice makes); a text the message font draws keeps it.
TEST(SkinFont, BoxTextsGetAFamilyWithEveryGlyph) {
  const wchar_t* const texts[] = {
      L"检测到 Lumen Photo 正在运行\r\n选择[确定]强制关闭，[取消]取消安装", L"您确定要退出安装程序？",
      L"确定要卸载 Lumen Photo 吗？", L":-( 杯具，脚本执行时发生错误", L"Plain English text",
  };
  for (const wchar_t* text : texts) {
    std::wstring f = zin::BoxFontFamily(text);
    SCOPED_TRACE(U8(std::wstring(text) + L" -> " + f));
    if (f.empty()) {
      // Only when the message font has them (the Latin text; Chinese ones
      // too where the message font is a Chinese face).
      EXPECT_TRUE(zin::MessageFontCovers(text));
    } else {
      EXPECT_FALSE(zin::MessageFontCovers(text));
      EXPECT_TRUE(FamilyCovers(f, text));
    }
  }
  EXPECT_TRUE(zin::BoxFontFamily(L"Plain English text").empty());
  EXPECT_FALSE(zin::GdiFamilyCovers(L"Zelvo Missing Face", L"A"));
  EXPECT_FALSE(zin::GdiFamilyCovers(zin::BoxFontFamily(L"安装"), L"A\xE000"));
}

}  // namespace
