#include "portable/commandline.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char16_t* line;
  const char16_t* key;
  bool present;
  const char16_t* value;
};

TEST(CommandLineMap, Lookups) {
  const Case cases[] = {
      {u"\"C:\\a\\setup.exe\" /InstallSlience true /InstallListenWnd 132456", u"InstallSlience", true, u"true"},
      {u"\"C:\\a\\setup.exe\" /InstallSlience true /InstallListenWnd 132456", u"InstallListenWnd", true, u"132456"},
      // A slash inside the program path makes extra tokens; later options are still found.
      {u"C:/tmp/setup.exe /InstallListenWnd 7", u"InstallListenWnd", true, u"7"},
      {u"C:/tmp/setup.exe /InstallListenWnd 7", u"tmp", true, u""},
      // Quoted values lose their quotes; a lone quote stays.
      {u"x /InstallSlience \"true\"", u"InstallSlience", true, u"true"},
      {u"x /InstallSlience \"", u"InstallSlience", true, u"\""},
      // The last occurrence wins.
      {u"x /InstallListenWnd 1 /InstallListenWnd 2", u"InstallListenWnd", true, u"2"},
      // Case-sensitive keys and values.
      {u"x /InstallSlience TRUE", u"InstallSlience", true, u"TRUE"},
      {u"x /installslience true", u"InstallSlience", false, u""},
      // No value; value trimmed of spaces and control characters up to 0x1D.
      {u"x /InstallSlience", u"InstallSlience", true, u""},
      {u"x /InstallListenWnd  \t 12ab \t", u"InstallListenWnd", true, u"12ab"},
      // Empty tokens are skipped; the key is not trimmed.
      {u"x //InstallSlience true//", u"InstallSlience", true, u"true"},
      {u"x / InstallSlience true", u"InstallSlience", false, u""},
  };
  for (const Case& c : cases) {
    zin::CommandLineMap m(c.line);
    std::u16string v;
    bool found = m.Lookup(c.key, &v);
    EXPECT_EQ(found, c.present) << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
    if (found) {
      EXPECT_TRUE(v == c.value);
    }
  }
}

TEST(CommandLineMap, EmptyMapFindsNothing) {
  zin::CommandLineMap m(u"");
  EXPECT_TRUE(m.entries().empty());
  EXPECT_FALSE(m.Has(u""));
}

TEST(CommandLineMap, ListenWindowNumber) {
  EXPECT_EQ(zin::ParseDecimalPrefix(u"12ab"), 12u);
  EXPECT_EQ(zin::ParseDecimalPrefix(u""), 0u);
  EXPECT_EQ(zin::ParseDecimalPrefix(u"ab12"), 0u);
  EXPECT_EQ(zin::ParseDecimalPrefix(u"132456"), 132456u);
}

}  // namespace

namespace {

TEST(CommandLineMap, LanguageOption) {
  const struct {
    const char16_t* line;
    const char16_t* want;
  } cases[] = {
      {u"setup.exe /Lang:en-US", u"en-US"},
      {u"setup.exe /InstallSlience true /Lang:zh-CN /InstallListenWnd 7", u"zh-CN"},
      {u"setup.exe /lang:EN-us", u"EN-us"},
      {u"setup.exe /LANG: en-US", u"en-US"},
      {u"setup.exe /Lang:\"en-US\"", u"en-US"},
      {u"setup.exe /InstallSlience true", u""},
      {u"setup.exe /Language en-US", u""},
      {u"setup.exe /Lan:en-US", u""},
  };
  for (const auto& c : cases) {
    zin::CommandLineMap m(c.line);
    EXPECT_TRUE(zin::LanguageOption(m) == c.want)
        << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line));
  }
}

}  // namespace
