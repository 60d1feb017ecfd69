#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable/regdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(RegBinary, DecodesTable) {
  struct Case {
    const char16_t* text;
    Bytes want;
  } cases[] = {
      {u"", {}},
      {u"0A1B", {0x0A, 0x1B}},
      {u"0a1b", {0x0A, 0x1B}},
      {u"ABC", {0xAB, 0x0C}},
      {u"F", {0x0F}},
      {u"00FF7f", {0x00, 0xFF, 0x7F}},
      // A position that does not scan repeats the previous byte (0 at first).
      {u"ZZ12", {0x00, 0x12}},
      {u"12ZZ", {0x12, 0x12}},
      {u"12ZZ34", {0x12, 0x12, 0x34}},
      {u"1G", {0x01}},
      // The scan skips leading white space and takes a sign.
      {u" A", {0x0A}},
      {u"-1", {0xFF}},
      {u"+A0B", {0x0A, 0x0B}},
      {u"- 12", {0x00, 0x12}},
  };
  for (const Case& c : cases) {
    std::u16string t = c.text;
    EXPECT_EQ(zin::DecodeRegBinary(t), c.want) << std::string(t.begin(), t.end());
  }
}

TEST(RegBinary, SizeIsHalfTheUnitsRoundedUp) {
  for (size_t d = 0; d < 40; ++d) {
    std::u16string t(d, u'7');
    Bytes b = zin::DecodeRegBinary(t);
    ASSERT_EQ(b.size(), (d + 1) / 2);
    for (size_t i = 0; i < b.size(); ++i)
      EXPECT_EQ(b[i], (i * 2 + 1 < d) ? 0x77 : 0x07) << d;
  }
}

TEST(RegistryRoots, ExactCaseOnly) {
  struct Case {
    const char16_t* text;
    uint32_t want;
  } cases[] = {
      {u"HKCR", 0x80000000u}, {u"HKCU", 0x80000001u}, {u"HKLM", 0x80000002u},
      {u"HKU", 0x80000003u},  {u"HKCC", 0x80000005u}, {u"hklm", 0},
      {u"HKPD", 0},           {u"", 0},               {u"HKLM ", 0},
      {u"HKEY_LOCAL_MACHINE", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zin::RootKeyValueFromName(c.text), c.want);
}

TEST(RegistryRoots, RootSubkeyIsNeverATree) {
  EXPECT_TRUE(zin::IsRegistryRootSubkey(u""));
  EXPECT_TRUE(zin::IsRegistryRootSubkey(u"\\"));
  EXPECT_TRUE(zin::IsRegistryRootSubkey(u"\\\\"));
  EXPECT_FALSE(zin::IsRegistryRootSubkey(u"Software"));
  EXPECT_FALSE(zin::IsRegistryRootSubkey(u"\\Software\\"));
}

TEST(RegSvrCommandLine, QuotesProgramAndDll) {
  EXPECT_TRUE(zin::RegistrationCommandLine(u"C:\\windows\\system32\\regsvr32.exe", u"/i /s",
                                           u"C:\\P\\a.dll") ==
              u"\"C:\\windows\\system32\\regsvr32.exe\" /i /s \"C:\\P\\a.dll\"");
  EXPECT_TRUE(zin::RegistrationCommandLine(u"S\\regsvr32.exe", u"", u"C:\\a b\\x.dll") ==
              u"\"S\\regsvr32.exe\"  \"C:\\a b\\x.dll\"");
}

TEST(RegSvrCommandLine, UnregisterSwitch) {
  struct Case {
    const char16_t* options;
    bool unregisters;
  } cases[] = {
      {u"/u /s", true}, {u"/s /u", true}, {u"-u", true}, {u"/U", true}, {u"\t/u\t", true},
      {u"/s", false}, {u"", false}, {u"/us", false}, {u"/i:u /s", false}, {u"u", false},
      {u"/s/u", false},  // regsvr32 reads one switch per word
  };
  for (const Case& c : cases)
    EXPECT_EQ(zin::RegistrationUnregisters(c.options), c.unregisters) << c.unregisters;
}

TEST(ResourceBytes, OnlyExact7zTypeExchanges) {
  EXPECT_TRUE(zin::ExchangesFirstTwoBytes(u"_7Z", 2));
  EXPECT_TRUE(zin::ExchangesFirstTwoBytes(u"_7Z", 1000));
  EXPECT_FALSE(zin::ExchangesFirstTwoBytes(u"_7z", 1000));
  EXPECT_FALSE(zin::ExchangesFirstTwoBytes(u"LUA", 1000));
  EXPECT_FALSE(zin::ExchangesFirstTwoBytes(u"_7Z", 1));
  EXPECT_FALSE(zin::ExchangesFirstTwoBytes(u"_7Z", 0));
}

}  // namespace
