#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable/regdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The text is taken two units at a time and each pair is scanned as one hex number. A lone last
// digit is therefore a byte of its own: "ABC" gives AB and 0C, not 0A and BC. "-1" is a single
// pair, minus one cut to a byte, so FF. "- 12" is the pairs "- " and "12"; the first does not scan
// and gives the initial 0.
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
    // Bytes made from a full pair are 77; with an odd count the last digit stands alone. For d = 5
    // there are three bytes, and i = 2 fails 5 < 5, so they are 77 77 07.
    for (size_t i = 0; i < b.size(); ++i)
      EXPECT_EQ(b[i], (i * 2 + 1 < d) ? 0x77 : 0x07) << d;
  }
}

TEST(RegistryRoots, ExactCaseOnly) {
  struct Case {
    const char16_t* text;
    // The number of the predefined Windows root handle, or 0 when the name is not accepted. Long
    // names, lower case and a trailing space all give 0.
    uint32_t want;
  } cases[] = {
      {u"HKCR", 0x80000000u}, {u"HKCU", 0x80000001u}, {u"HKLM", 0x80000002u},
      {u"HKU", 0x80000003u},  {u"HKCC", 0x80000005u}, {u"hklm", 0},
      {u"HKPD", 0},           {u"", 0},               {u"HKLM ", 0},
      {u"HKEY_LOCAL_MACHINE", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zin::RootKeyValueFromName(c.text), c.want);
}

// A subkey that is empty or holds only backslashes names the root itself, so a tree delete on it
// would reach everything below that root.
TEST(RegistryRoots, RootSubkeyIsNeverATree) {
  EXPECT_TRUE(zin::IsRegistryRootSubkey(u""));
  EXPECT_TRUE(zin::IsRegistryRootSubkey(u"\\"));
  EXPECT_TRUE(zin::IsRegistryRootSubkey(u"\\\\"));
  EXPECT_FALSE(zin::IsRegistryRootSubkey(u"Software"));
  EXPECT_FALSE(zin::IsRegistryRootSubkey(u"\\Software\\"));
}

// Protection covers the listed key itself, not what lies below it: CurrentVersion\Uninstall is
// refused, Uninstall\Zelvo is allowed. Case and extra backslashes at the start, middle or end make
// no difference, since the registry would still reach the same key. Under HKU the first part names
// a user, and the rest is judged like that user's own keys, so S-1-5-21-1\Software is protected
// and S-1-5-21-1\Software\Zelvo is not.
TEST(RegistryRoots, WellKnownKeysAreNeverATree) {
  const uint32_t HKCR = 0x80000000u, HKCU = 0x80000001u, HKLM = 0x80000002u, HKU = 0x80000003u,
                 HKCC = 0x80000005u;
  // Shared by the HKLM, HKCU and HKU rows, because the same well-known keys exist for the machine
  // and for each user.
  const std::u16string cv = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  struct Case {
    uint32_t root;
    std::u16string key;
    bool is_protected;
  } cases[] = {
      {HKLM, u"", true}, {HKLM, u"\\", true}, {HKLM, u"SOFTWARE", true}, {HKLM, u"software\\", true},
      {HKLM, u"\\SOFTWARE", true}, {HKLM, u"SYSTEM", true}, {HKLM, u"HARDWARE", true},
      {HKLM, u"SOFTWARE\\Microsoft", true}, {HKLM, u"SOFTWARE\\Policies", true},
      {HKLM, u"SOFTWARE\\Wow6432Node", true}, {HKLM, cv, true}, {HKLM, cv + u"\\Uninstall", true},
      {HKLM, cv + u"\\Uninstall\\", true}, {HKLM, cv + u"\\Uninstall\\\\", true},
      {HKLM, cv + u"\\\\Uninstall", true}, {HKLM, cv + u"\\Run", true}, {HKLM, cv + u"\\RunOnce", true},
      {HKLM, cv + u"\\App Paths", true}, {HKLM, cv + u"\\Shell Extensions\\Approved", true},
      {HKLM, cv + u"\\Explorer\\ShellIconOverlayIdentifiers", true},
      {HKLM, u"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", true},
      {HKLM, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", true},
      {HKLM, u"SOFTWARE\\Classes", true}, {HKLM, u"SOFTWARE\\Classes\\CLSID", true},
      {HKLM, u"SOFTWARE\\Classes\\Wow6432Node\\CLSID", true},
      {HKLM, u"SYSTEM\\CurrentControlSet\\Services", true},
      {HKLM, u"SYSTEM\\ControlSet001\\Services", true},
      {HKLM, u"SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules", true},
      // The registry folds these two letters to I and S.
      {HKLM, u"SOFTWARE\\M\u0131crosoft", true}, {HKLM, u"\u017FOFTWARE", true},
      {HKCR, u"", true}, {HKCR, u"CLSID", true}, {HKCR, u"clsid\\", true}, {HKCR, u"*", true},
      {HKCR, u"*\\shellex\\ContextMenuHandlers", true}, {HKCR, u"Directory\\Background\\shellex", true},
      {HKCR, u"Folder\\shell", true}, {HKCR, u".exe", true}, {HKCR, u"Wow6432Node\\CLSID", true},
      {HKCU, u"", true}, {HKCU, u"Software", true}, {HKCU, u"Environment", true},
      {HKCU, u"Software\\Classes", true}, {HKCU, cv + u"\\Run\\", true},
      {HKU, u".DEFAULT", true}, {HKU, u"S-1-5-21-1", true}, {HKU, u"S-1-5-21-1\\Software", true},
      {HKU, u"S-1-5-21-1\\" + cv + u"\\Run", true}, {HKU, u"S-1-5-21-1_Classes\\CLSID", true},
      {HKCC, u"Software", true}, {HKCC, u"", true},
      // Product keys, also below the well-known ones.
      {HKLM, u"SOFTWARE\\Zelvo", false}, {HKLM, u"SOFTWARE\\Zelvo\\", false},
      {HKLM, cv + u"\\Uninstall\\Zelvo", false}, {HKLM, cv + u"\\Run\\Zelvo", false},
      {HKLM, u"SOFTWARE\\Wow6432Node\\Zelvo", false}, {HKLM, u"SOFTWARE\\Microsoft\\Zelvo", false},
      {HKLM, u"SOFTWARE\\Classes\\CLSID\\{1234}", false}, {HKLM, u"SOFTWARE\\Classes\\.zelvo", false},
      {HKLM, u"SYSTEM\\CurrentControlSet\\Services\\ZelvoSvc", false},
      {HKCR, u"CLSID\\{1234}", false}, {HKCR, u"*\\shellex\\ContextMenuHandlers\\Zelvo", false},
      {HKCR, u"Zelvo.File", false}, {HKCU, u"Software\\Zelvo", false}, {HKCU, u"Zelvo", false},
      {HKU, u"S-1-5-21-1\\Software\\Zelvo", false}, {HKCC, u"Software\\Zelvo", false},
  };
  for (const Case& c : cases) {
    std::string name;
    // Two keys hold letters outside ASCII; they become '?' so that the failure message can go to a
    // narrow stream.
    for (char16_t ch : c.key) name.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
    EXPECT_EQ(zin::IsProtectedRegistryKey(c.root, c.key), c.is_protected) << std::hex << c.root << " " << name;
  }
}

TEST(RegSvrCommandLine, QuotesProgramAndDll) {
  EXPECT_TRUE(zin::RegistrationCommandLine(u"C:\\windows\\system32\\regsvr32.exe", u"/i /s",
                                           u"C:\\P\\a.dll") ==
              u"\"C:\\windows\\system32\\regsvr32.exe\" /i /s \"C:\\P\\a.dll\"");
  // Empty options still leave the space on each side of them, hence two spaces before the DLL.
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
      // Joined switches are switches too; an argument after a colon is not.
      {u"/s/u", true}, {u"-s-U", true}, {u"/u/s", true}, {u"/s-u", true}, {u"/n/i:x/u", false},
      {u"/s/us", false}, {u"/s//u", true}, {u"/s/", false}, {u"//", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zin::RegistrationUnregisters(c.options), c.unregisters) << c.unregisters;
}

// The type name must match with its capital Z, and there must be two bytes to exchange, so size 2
// is the smallest that says yes and sizes 1 and 0 say no.
TEST(ResourceBytes, OnlyExact7zTypeExchanges) {
  EXPECT_TRUE(zin::ExchangesFirstTwoBytes(u"_7Z", 2));
  EXPECT_TRUE(zin::ExchangesFirstTwoBytes(u"_7Z", 1000));
  EXPECT_FALSE(zin::ExchangesFirstTwoBytes(u"_7z", 1000));
  EXPECT_FALSE(zin::ExchangesFirstTwoBytes(u"LUA", 1000));
  EXPECT_FALSE(zin::ExchangesFirstTwoBytes(u"_7Z", 1));
  EXPECT_FALSE(zin::ExchangesFirstTwoBytes(u"_7Z", 0));
}

}  // namespace
