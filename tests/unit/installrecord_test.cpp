#include "portable/installrecord.h"

#include <gtest/gtest.h>

namespace {

using zin::installrec::Entry;
using zin::installrec::EntryLine;
using zin::installrec::HeaderLine;
using zin::installrec::IsSafeRelativePath;
using zin::installrec::ParseRecord;

Entry File(std::u16string path, uint64_t size, uint32_t crc, bool existed = false) {
  Entry e;
  e.path = std::move(path);
  e.size = size;
  e.has_crc = true;
  e.crc = crc;
  e.existed = existed;
  return e;
}

Entry Folder(std::u16string path, bool existed = false) {
  Entry e;
  e.folder = true;
  e.path = std::move(path);
  e.existed = existed;
  return e;
}

// What is written reads back the same, names with spaces, Chinese and
// characters outside the basic plane included; "/" is written as "\".
TEST(InstallRecord, WrittenEntriesReadBack) {
  Entry no_crc = File(u"data\\empty.bin", 0, 0);
  no_crc.has_crc = false;
  const Entry entries[] = {
      Folder(u"shell"),
      Folder(u"Program Files Data", true),
      File(u"Zelvo.exe", 9711616, 0x89abcdef),
      File(u"shell\\看图 插件.dll", 12, 0x00000001, true),
      File(u"skins\\\U0001F600 face.png", 18446744073709551615ull, 0xffffffff),
      no_crc,
  };
  std::string text = HeaderLine() + zin::installrec::InstallFolderLine(false) +
                     zin::installrec::ParentsLine(2);
  for (const Entry& e : entries) text += EntryLine(e);
  EXPECT_EQ(EntryLine(File(u"Zelvo.exe", 9711616, 0x89abcdef)), "F n 9711616 89abcdef Zelvo.exe\r\n");
  EXPECT_EQ(EntryLine(Folder(u"a/b", true)), "D e a\\b\r\n");
  EXPECT_EQ(EntryLine(no_crc), "F n 0 - data\\empty.bin\r\n");

  zin::installrec::Parsed p = ParseRecord(text);
  ASSERT_TRUE(p.ok) << p.error << " at line " << p.bad_line;
  EXPECT_TRUE(p.folder_known);
  EXPECT_FALSE(p.folder_existed);
  EXPECT_EQ(p.created_parents, 2u);
  ASSERT_EQ(p.entries.size(), sizeof entries / sizeof entries[0]);
  for (size_t i = 0; i < p.entries.size(); ++i) EXPECT_TRUE(p.entries[i] == entries[i]) << i;

  // A killed write leaves a last line without its end: it is left out.
  zin::installrec::Parsed torn = ParseRecord(text + "F n 12 0000");
  ASSERT_TRUE(torn.ok);
  EXPECT_EQ(torn.entries.size(), p.entries.size());
  // A header alone is an empty record that tells nothing of the folder: it
  // reads as a folder that was there.
  zin::installrec::Parsed bare = ParseRecord(HeaderLine());
  EXPECT_TRUE(bare.ok);
  EXPECT_FALSE(bare.folder_known);
  EXPECT_TRUE(bare.folder_existed);
  EXPECT_EQ(bare.created_parents, 0u);
}

// Lines that do not parse, or that name a path outside the install folder,
// make the record unreadable at their line: the uninstall then falls back
// instead of deleting what a damaged or forged line names.
TEST(InstallRecord, BadRecordsSayWhichLine) {
  struct Case {
    std::string text;
    size_t bad_line;
  };
  const std::string h = HeaderLine();
  const Case cases[] = {
      {"", 1},
      {"F n 1 00000000 a.txt\r\n", 1},                  // no header
      {"ZINSTALL-RECORD 2\r\nD n a\r\n", 1},           // another version
      {h + "D n a\r\nX n b\r\n", 3},                   // unknown kind
      {h + "D y a\r\n", 2},                            // unknown state
      {h + "F n 12 89ABCDEF a.txt\r\n", 2},            // checksum in capitals
      {h + "F n 12 89abcde a.txt\r\n", 2},             // seven digits
      {h + "F n -1 89abcdef a.txt\r\n", 2},            // negative size
      {h + "F n 18446744073709551616 - a.txt\r\n", 2}, // size overflows
      {h + "F n 12 - \r\n", 2},                        // empty path
      {h + "D n ..\\Windows\r\n", 2},
      {h + "D n a\\..\\..\\b\r\n", 2},
      {h + "F n 1 - C:\\Windows\\win.ini\r\n", 2},
      {h + "F n 1 - \\Windows\\win.ini\r\n", 2},
      {h + "F n 1 - a.txt:stream\r\n", 2},
      {h + "F n 1 - a\\\\b.txt\r\n", 2},              // empty component
      {h + "D n a\\ . \r\n", 2},                       // dots and spaces
      {h + "F n 1 - a\tb\r\n", 2},                     // control character
      {h + "F n 1 - \xff\xfe.txt\r\n", 2},             // not UTF-8
      {h + "F n 1 - \xed\xa0\x80.txt\r\n", 2},         // encoded surrogate
      {h + "D n a\r\n\r\n", 3},                        // empty line
      {h + "I x\r\n", 2},                             // install folder state
      {h + "I n\r\nI e\r\n", 3},                     // twice
      {h + "P 0\r\nP 1\r\n", 3},
      {h + "D n a\r\nI n\r\n", 3},                   // after the entries
      {h + "P -1\r\n", 2},
      {h + "P 256\r\n", 2},
  };
  for (const Case& c : cases) {
    zin::installrec::Parsed p = ParseRecord(c.text);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_EQ(p.bad_line, c.bad_line) << c.text;
    EXPECT_FALSE(p.error.empty()) << c.text;
    EXPECT_TRUE(p.entries.empty()) << c.text;
  }
}

TEST(InstallRecord, SafeRelativePaths) {
  const struct {
    std::u16string path;
    bool safe;
  } cases[] = {
      {u"a", true},          {u"a\\b\\c.txt", true}, {u"a/b", true},      {u".\\a", true},
      {u"..a", true},        {u"a..", true},         {u"", false},        {u"\\a", false},
      {u"a\\", false},       {u"..", false},         {u"a\\..", false},   {u". .", false},
      {u"a\\\\b", false},    {u"C:a", false},        {u"a\nb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeRelativePath(c.path), c.safe);
  // An unsafe path is never written.
  EXPECT_EQ(EntryLine(Folder(u"..\\up")), "");
}

}  // namespace
