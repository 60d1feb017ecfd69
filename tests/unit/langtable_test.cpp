#include "portable/langchoice.h"
#include "portable/langtable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using zin::TextTable;

struct ParseCase {
  const char* name;
  const char* text;
  bool ok;
  TextTable want;     // when ok
  const char* error;  // a part of the error when not ok
};

TEST(TextTable, Parse) {
  const ParseCase cases[] = {
      {"entries, comments, blank lines", "# c\n\n  a = one\nb=two\n", true, {{"a", "one"}, {"b", "two"}}, ""},
      {"byte-order mark and CRLF", "\xEF\xBB\xBF" "a = x\r\nb = y\r\n", true, {{"a", "x"}, {"b", "y"}}, ""},
      {"no final line break", "a = x", true, {{"a", "x"}}, ""},
      {"escapes", "a = \\sone\\r\\ntwo\\t\\\\\\s", true, {{"a", " one\r\ntwo\t\\ "}}, ""},
      {"'=' and '#' inside a value", "a = x = y # z", true, {{"a", "x = y # z"}}, ""},
      {"empty value", "a =", true, {{"a", ""}}, ""},
      {"UTF-8 value", "a = \xE5\xAE\x89\xE8\xA3\x85", true, {{"a", "\xE5\xAE\x89\xE8\xA3\x85"}}, ""},
      {"dotted key", "box.title = T", true, {{"box.title", "T"}}, ""},
      {"no '='", "a = x\njust text\n", false, {}, "line 2: not \"key = text\""},
      {"no key", " = x", false, {}, "line 1: no key"},
      {"upper-case key", "Title = x", false, {}, "line 1: key \"Title\""},
      {"space inside the key", "a b = x", false, {}, "key \"a b\""},
      {"key twice", "a = x\n\nb = y\na = z\n", false, {}, "line 4: key a again (first on line 1)"},
      {"unknown escape", "a = C:\\Program Files", false, {}, "line 1: a: unknown escape \\P"},
      {"backslash at the end", "a = x\\", false, {}, "a backslash ends the value"},
      {"broken UTF-8", "a = ok\nb = \xE5\xAE\n", false, {}, "line 2: not UTF-8"},
      {"overlong UTF-8", "a = \xC0\xAF", false, {}, "line 1: not UTF-8"},
      {"UTF-16 surrogate in UTF-8", "a = \xED\xA0\x80", false, {}, "not UTF-8"},
      {"stray carriage return", "a = x\ry", false, {}, "line 1: a control character"},
      {"section line", "[en-US]\na = x", false, {}, "line 1: a \"[...]\" line"},
  };
  for (const ParseCase& c : cases) {
    TextTable t = {{"kept", "as it was"}};
    std::string error;
    bool ok = zin::ParseTextTable(c.text, &t, &error);
    EXPECT_EQ(ok, c.ok) << c.name << ": " << error;
    if (c.ok) {
      EXPECT_EQ(t, c.want) << c.name;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
      EXPECT_EQ(t, (TextTable{{"kept", "as it was"}})) << c.name;
    }
  }
}

struct CheckCase {
  const char* name;
  TextTable table;
  std::vector<std::string> problems;
};

TEST(TextTable, CheckAgainstReference) {
  const TextTable ref = {{"title", "{product} Setup"}, {"ok", "OK"}, {"space", "needs {mb} MB on {drive}"}};
  const CheckCase cases[] = {
      {"complete", {{"title", "{product} 安装"}, {"ok", "确定"}, {"space", "{drive} 需要 {mb} MB"}}, {}},
      {"missing key", {{"title", "{product}"}, {"space", "{mb}{drive}"}}, {"lacks key ok (en-US has it)"}},
      {"unknown key",
       {{"title", "{product}"}, {"ok", "x"}, {"space", "{mb}{drive}"}, {"titel", "x"}},
       {"unknown key titel (en-US does not have it)"}},
      {"placeholder lost and one made up",
       {{"title", "Setup"}, {"ok", "x"}, {"space", "{mb}{drive}{size}"}},
       {"key space: unknown placeholder {size}", "key title: lacks placeholder {product}"}},
      {"braces that are no placeholder are text",
       {{"title", "{product} {} {A} {x"}, {"ok", "x"}, {"space", "{mb}{drive}"}}, {}},
  };
  for (const CheckCase& c : cases) {
    std::vector<std::string> got = zin::CheckTextTable(c.table, ref, "en-US");
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = c.problems;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST(TextTable, FillText) {
  const std::map<std::string, std::string> v = {{"product", "Zelvo"}, {"mb", "12.50"}};
  EXPECT_EQ(zin::FillText("{product} needs {mb} MB", v), "Zelvo needs 12.50 MB");
  EXPECT_EQ(zin::FillText("{unknown} {product}{product}", v), "{unknown} ZelvoZelvo");
  EXPECT_EQ(zin::FillText("{ {} {product", v), "{ {} {product");
  // A filled-in value is not searched again.
  EXPECT_EQ(zin::FillText("{product}", {{"product", "{mb}"}, {"mb", "x"}}), "{mb}");
}

TEST(TextBundle, RoundTripKeepsOrderAndValues) {
  zin::TextBundle b;
  b.order = {"zh-CN", "en-US", "de-DE"};
  b.tables["zh-CN"] = {{"a", "\xE5\xAE\x89"}, {"b", " lead and trail "}};
  b.tables["en-US"] = {{"a", "line\r\nbreak\ttab \\ back"}, {"b", ""}};
  b.tables["de-DE"] = {{"a", "[not a section]"}, {"b", "# not a comment"}};
  zin::TextBundle back;
  std::string error;
  ASSERT_TRUE(zin::ReadBundle(zin::WriteBundle(b), &back, &error)) << error;
  EXPECT_EQ(back.order, b.order);
  EXPECT_EQ(back.tables, b.tables);
}

TEST(TextBundle, RefusesBadBundles) {
  const struct {
    const char* data;
    const char* error;
  } cases[] = {
      {"", "no language"},
      {"# only a comment\n", "no language"},
      {"a = x\n[en-US]\n", "line 1: an entry before"},
      {"[en-US]\na = x\n[en-US]\n", "line 3: language en-US twice"},
      {"[english]\n", "is not \"[language tag]\""},
      {"[en-US\n", "is not"},
      {"[en-US]\na = x\na = y\n", "line 3: key a again"},
  };
  for (const auto& c : cases) {
    zin::TextBundle b;
    b.order = {"kept"};
    std::string error;
    EXPECT_FALSE(zin::ReadBundle(c.data, &b, &error)) << c.data;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.data << ": " << error;
    EXPECT_EQ(b.order, std::vector<std::string>{"kept"});
  }
}

TEST(TextReference, Forms) {
  using Values = std::map<std::string, std::string>;
  const struct {
    const char* text;
    bool ok;
    const char* key;
    Values values;
  } cases[] = {
      {"%{skin.install_button}", true, "skin.install_button", {}},
      {"%{skin.follow|account=Zelvo 看图}", true, "skin.follow", {{"account", "Zelvo 看图"}}},
      {"%{k|a=1|b=}", true, "k", {{"a", "1"}, {"b", ""}}},
      {"%{k|a=x=y}", true, "k", {{"a", "x=y"}}},
      {"快速安装", false, "", {}},
      {"%{}", false, "", {}},
      {"%{k", false, "", {}},
      {"x%{k}", false, "", {}},
      {"%{k} ", false, "", {}},
      {"%{Key}", false, "", {}},
      {"%{k|novalue}", false, "", {}},
      {"%{k|=v}", false, "", {}},
      {"%{k|a=}}", false, "", {}},
      {"%{k|A=v}", false, "", {}},
      {"$global_install_path$", false, "", {}},
      // Values with '|', '}' or '\' escaped, as packaging writes a name into the reference.
      {"%{skin.autostart|product=A\\|B}", true, "skin.autostart", {{"product", "A|B"}}},
      {"%{k|product=x\\}y|b=1}", true, "k", {{"product", "x}y"}, {"b", "1"}}},
      {"%{k|p=a\\\\b}", true, "k", {{"p", "a\\b"}}},
      {"%{k|p=a\\\\}", true, "k", {{"p", "a\\"}}},
      {"%{k|p=C:\\Apps}", true, "k", {{"p", "C:\\Apps"}}},
      {"%{k|p=a\\}", false, "", {}},
      {"%{k|p=a}\\}", false, "", {}},
      {"%{k\\|p=a}", false, "", {}},
  };
  for (const auto& c : cases) {
    std::string key = "kept";
    Values values = {{"kept", "x"}};
    EXPECT_EQ(zin::ParseTextReference(c.text, &key, &values), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(key, c.key) << c.text;
      EXPECT_EQ(values, c.values) << c.text;
    } else {
      EXPECT_EQ(key, "kept") << c.text;
    }
  }
}

// Any product name survives the reference packaging builds around it.
TEST(TextReference, EscapedValuesRoundTrip) {
  for (const char* name : {"Zelvo 看图", "A|B", "x}y", "a\\b", "end\\", "|}\\|", "{product}", "a=b", ""}) {
    std::string ref = std::string("%{skin.autostart|product=") + zin::EscapeReferenceValue(name) + "}";
    std::string key;
    std::map<std::string, std::string> values;
    ASSERT_TRUE(zin::ParseTextReference(ref, &key, &values)) << ref;
    EXPECT_EQ(key, "skin.autostart") << ref;
    EXPECT_EQ(values["product"], name) << ref;
  }
}

TEST(LanguageTag, Forms) {
  for (const char* good : {"zh-CN", "en-US", "de", "sr-Latn-RS", "es-419", "haw-US"})
    EXPECT_TRUE(zin::IsLanguageTag(good)) << good;
  for (const char* bad : {"", "e", "EN-US", "en_US", "en-", "en-U", "en-US-", "english", "../en", "en-US.txt"})
    EXPECT_FALSE(zin::IsLanguageTag(bad)) << bad;
}

struct ChoiceCase {
  const char* name;
  const char* forced;
  const char* setting;
  const char* user;
  std::vector<std::string> available;
  const char* want;
};

TEST(LanguageChoice, Rules) {
  const std::vector<std::string> zh_en = {"zh-CN", "en-US"};
  const std::vector<std::string> en_zh_pt = {"en-US", "zh-CN", "pt-BR", "pt-PT"};
  const ChoiceCase cases[] = {
      {"no value: zh-CN on any machine", "", "", "en-US", zh_en, "zh-CN"},
      {"a named language", "", "en-US", "zh-CN", zh_en, "en-US"},
      {"a named language in any case", "", "EN-us", "", zh_en, "en-US"},
      {"auto: the exact user language", "", "auto", "en-US", zh_en, "en-US"},
      {"auto: Chinese user", "", "auto", "zh-CN", en_zh_pt, "zh-CN"},
      {"auto: primary language", "", "auto", "en-GB", zh_en, "en-US"},
      {"auto: primary language, the publisher's first of two", "", "auto", "pt-AO", en_zh_pt, "pt-BR"},
      {"auto: exact beats primary", "", "auto", "pt-PT", en_zh_pt, "pt-PT"},
      {"auto: neither, the publisher's first", "", "auto", "fr-FR", en_zh_pt, "en-US"},
      {"auto: unknown user language", "", "AUTO", "", zh_en, "zh-CN"},
      {"forced beats the setting", "en-US", "zh-CN", "zh-CN", zh_en, "en-US"},
      {"forced beats auto", "zh-CN", "auto", "en-US", zh_en, "zh-CN"},
      {"forced, not carried: the setting decides", "fr-FR", "auto", "en-US", zh_en, "en-US"},
      {"named, not carried: the publisher's first", "", "de-DE", "de-DE", en_zh_pt, "en-US"},
      {"default zh-CN not carried: the publisher's first", "", "", "", {"en-US", "de-DE"}, "en-US"},
      {"nothing carried", "en-US", "auto", "en-US", {}, ""},
  };
  for (const ChoiceCase& c : cases) {
    zin::LanguageChoice got = zin::ChooseLanguage({c.forced, c.setting, c.user, c.available});
    EXPECT_EQ(got.tag, c.want) << c.name << " (" << got.note << ")";
    EXPECT_FALSE(got.note.empty()) << c.name;
  }
}

}  // namespace
