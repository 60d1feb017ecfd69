#include "portable/commandline.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::vector<std::u16string> Texts(const std::vector<zin::CommandArgument>& args) {
  std::vector<std::u16string> out;
  for (const auto& a : args) out.push_back(a.text);
  return out;
}

// What the system's own splitter gives for the line.
std::vector<std::u16string> SystemSplit(const std::u16string& line) {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(reinterpret_cast<const wchar_t*>(line.c_str()), &count);
  std::vector<std::u16string> out;
  for (int i = 0; words && i < count; ++i) out.push_back(reinterpret_cast<const char16_t*>(words[i]));
  ::LocalFree(words);
  return out;
}

struct SplitCase {
  const char16_t* line;
  std::vector<std::u16string> args;
};

const SplitCase kSplitCases[] = {
    {u"setup.exe", {u"setup.exe"}},
    {u"\"C:\\My Apps\\setup.exe\" /S", {u"C:\\My Apps\\setup.exe", u"/S"}},
    // The program path knows no backslash rules.
    {u"\"C:\\a\\\" b", {u"C:\\a\\", u"b"}},
    {u"C:\\a\\\"b c", {u"C:\\a\\\"b", u"c"}},
    // Spaces and tabs separate; runs of them count once; trailing ones add nothing.
    {u"x  a\t\tb \t", {u"x", u"a", u"b"}},
    // A quoted part keeps its spaces and may sit inside an argument.
    {u"x \"/path:C:\\My Apps\\Zelvo\" /InstallUnattended true",
     {u"x", u"/path:C:\\My Apps\\Zelvo", u"/InstallUnattended", u"true"}},
    {u"x /DIR=\"C:\\My Apps\"\\sub z", {u"x", u"/DIR=C:\\My Apps\\sub", u"z"}},
    // Backslashes are literal unless a quote follows.
    {u"x a\\\\b c\\", {u"x", u"a\\\\b", u"c\\"}},
    // 2n backslashes and a quote: n backslashes, the quote opens or closes.
    {u"x \"C:\\dir\\\\\" next", {u"x", u"C:\\dir\\", u"next"}},
    {u"x a\\\\\\\\\"b c\"", {u"x", u"a\\\\b c"}},
    // 2n+1 backslashes and a quote: n backslashes and a literal quote.
    {u"x a\\\"b", {u"x", u"a\"b"}},
    {u"x \"a\\\\\\\"b\" c", {u"x", u"a\\\"b", u"c"}},
    // Two quotes inside a quoted part: one literal quote, and the part ends.
    {u"x \"a\"\"b c\"", {u"x", u"a\"b", u"c"}},
    {u"x \"\"\"\"", {u"x", u"\""}},
    // Empty arguments, and a quote left open at the end.
    {u"x \"\" y", {u"x", u"", u"y"}},
    {u"x \"open end", {u"x", u"open end"}},
    {u"x \"", {u"x", u""}},
};

TEST(SplitCommandLine, WindowsRules) {
  for (const SplitCase& c : kSplitCases) {
    EXPECT_EQ(Texts(zin::SplitCommandLine(c.line)), c.args) << Narrow(c.line);
  }
}

// The table agrees with the system's own splitter (the program's Windows).
TEST(SplitCommandLine, SameAsTheSystem) {
  for (const SplitCase& c : kSplitCases) {
    EXPECT_EQ(Texts(zin::SplitCommandLine(c.line)), SystemSplit(c.line)) << Narrow(c.line);
  }
}

TEST(SplitCommandLine, OffsetsPointAtTheArguments) {
  auto args = zin::SplitCommandLine(u"\"C:\\a b\\s.exe\"  /D=C:\\x y");
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0].begin, 1u);
  EXPECT_EQ(args[1].begin, 16u);
  EXPECT_EQ(args[2].begin, 24u);
  EXPECT_TRUE(zin::SplitCommandLine(u"").empty());
}

TEST(QuoteArgument, SplitGivesItBack) {
  const std::u16string args[] = {u"plain",    u"",          u"a b",      u"tab\there", u"q\"uote",
                                 u"C:\\dir\\", u"C:\\my dir\\", u"\\\\\"",    u"\"",         u"a\\\\b",
                                 u"end\\\\",   u"\\\"\\"};
  std::u16string line = u"prog.exe";
  for (const auto& a : args) line += u" " + zin::QuoteArgument(a);
  std::vector<std::u16string> want = {u"prog.exe"};
  want.insert(want.end(), std::begin(args), std::end(args));
  EXPECT_EQ(Texts(zin::SplitCommandLine(line)), want);
  EXPECT_EQ(SystemSplit(line), want);
  EXPECT_TRUE(zin::QuoteArgument(u"C:\\plain\\path") == u"C:\\plain\\path");
}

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
      // A slash inside the program path does not matter; the path is no option.
      {u"C:/tmp/setup.exe /InstallListenWnd 7", u"InstallListenWnd", true, u"7"},
      {u"C:/tmp/setup.exe /InstallListenWnd 7", u"tmp", false, u""},
      // Quoted values lose their quotes; a lone quote is an empty value.
      {u"x /InstallSlience \"true\"", u"InstallSlience", true, u"true"},
      {u"x /InstallSlience \"", u"InstallSlience", true, u""},
      // The last occurrence wins.
      {u"x /InstallListenWnd 1 /InstallListenWnd 2", u"InstallListenWnd", true, u"2"},
      // Keys are case-sensitive; values are kept as written.
      {u"x /InstallSlience TRUE", u"InstallSlience", true, u"TRUE"},
      {u"x /installslience true", u"InstallSlience", false, u""},
      // No value; value trimmed of spaces and control characters up to 0x1D.
      {u"x /InstallSlience", u"InstallSlience", true, u""},
      {u"x /InstallListenWnd  \t 12ab \t", u"InstallListenWnd", true, u"12ab"},
      {u"x /InstallListenWnd \"\x1d 12 \"", u"InstallListenWnd", true, u"12"},
      // Extra leading slashes go; a slash alone and a word without one are no options.
      {u"x //InstallSlience true", u"InstallSlience", true, u"true"},
      {u"x / InstallSlience true", u"InstallSlience", false, u""},
      // The quoting every CreateProcess caller writes for a path with a space.
      {u"x /InstallSlience true \"/path:C:\\My Apps\\Zelvo\" /InstallUnattended true", u"InstallSlience", true,
       u"true"},
      {u"x /InstallSlience true \"/path:C:\\My Apps\\Zelvo\" /InstallUnattended true", u"InstallUnattended", true,
       u"true"},
      {u"x /InstallSlience true \"/path:C:\\My Apps\\Zelvo\" /InstallUnattended true", u"path:C:\\My Apps\\Zelvo",
       true, u""},
      // A following option is not a value.
      {u"x /InstallSlience /InstallUnattended true", u"InstallSlience", true, u""},
      {u"x /S /InstallListenWnd 5", u"S", true, u""},
      // "/name=value" spellings: one argument, quotes by the Windows rules.
      {u"x /LOG=\"C:\\My Logs\\run.log\" /S", u"LOG=", true, u"C:\\My Logs\\run.log"},
      {u"x /LOG= /S", u"LOG=", true, u""},
      {u"x /LOG=a.log /S", u"S", true, u""},
      {u"x /log=a.log", u"LOG=", false, u""},
      // "/D=" takes the raw rest of the line, spaces and all, and ends the options.
      {u"x /S /D=C:\\My Apps\\Zelvo", u"D=", true, u"C:\\My Apps\\Zelvo"},
      {u"x /S /D=C:\\My Apps\\Zelvo  ", u"D=", true, u"C:\\My Apps\\Zelvo"},
      {u"x /S /D=C:\\a /InstallListenWnd 5", u"D=", true, u"C:\\a /InstallListenWnd 5"},
      {u"x /S /D=C:\\a /InstallListenWnd 5", u"InstallListenWnd", false, u""},
      {u"x /D=\"C:\\My Apps\"", u"D=", true, u"C:\\My Apps"},
      {u"\"C:\\D=1\\setup.exe\" /D=C:\\x", u"D=", true, u"C:\\x"},
      {u"x /D C:\\x", u"D=", false, u""},
  };
  for (const Case& c : cases) {
    zin::CommandLineMap m(c.line);
    std::u16string v;
    bool found = m.Lookup(c.key, &v);
    EXPECT_EQ(found, c.present) << Narrow(c.line) << " key " << Narrow(c.key);
    if (found) {
      EXPECT_EQ(Narrow(v), Narrow(c.value)) << Narrow(c.line);
    }
  }
}

TEST(CommandLineMap, ValuesIgnoreAsciiCase) {
  struct V {
    const char16_t* line;
    bool is_true;
  };
  const V cases[] = {
      {u"x /InstallSlience true", true},   {u"x /InstallSlience TRUE", true},
      {u"x /InstallSlience \"True\"", true}, {u"x /InstallSlience truee", false},
      {u"x /InstallSlience", false},       {u"x /InstallSlience yes", false},
      {u"x", false},
  };
  for (const V& c : cases) EXPECT_EQ(zin::CommandLineMap(c.line).IsValue(u"InstallSlience", u"true"), c.is_true)
      << Narrow(c.line);
  EXPECT_FALSE(zin::EqualsAsciiNoCase(u"\u00c9", u"\u00e9"));
}

TEST(CommandLineMap, EmptyMapFindsNothing) {
  zin::CommandLineMap m(u"");
  EXPECT_TRUE(m.entries().empty());
  EXPECT_FALSE(m.Has(u""));
  EXPECT_TRUE(zin::CommandLineMap(u"\"C:\\setup.exe\"").entries().empty());
}

TEST(CommandLineMap, ListenWindowNumber) {
  EXPECT_EQ(zin::ParseDecimalPrefix(u"12ab"), 12u);
  EXPECT_EQ(zin::ParseDecimalPrefix(u""), 0u);
  EXPECT_EQ(zin::ParseDecimalPrefix(u"ab12"), 0u);
  EXPECT_EQ(zin::ParseDecimalPrefix(u"132456"), 132456u);
}

}  // namespace
