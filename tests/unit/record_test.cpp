/*
 * Runs the log code against fixed expectations: printf-like formatting of typed arguments into
 * record text, the cut at kRecordTextMax, and the rule for which old log files go. F wraps
 * FormatRecordString so that a case is one line. The retention test passes the name made by
 * TodayLogName on to ShouldDeleteLogFile.
 */
#include <gtest/gtest.h>

#include <string>

#include "cvybaselog.h"
#include "portable/logretention.h"
#include "portable/recordformat.h"

namespace {

std::u16string F(const char16_t* fmt, std::initializer_list<zin::RecordArg> args) {
  return zin::FormatRecordString(fmt, args);
}

TEST(RecordFormat, Conversions) {
  EXPECT_TRUE(F(u"Fun:%s, Description:%s it's not exists!\r\n", {u"Lua_CopyFile", u""}) ==
              u"Fun:Lua_CopyFile, Description: it's not exists!\r\n");
  EXPECT_TRUE(F(u"SHFileOperation error code : %#x\r\n", {0x7c}) == u"SHFileOperation error code : 0x7c\r\n");
  // As in C printf, # adds no 0x to a zero.
  EXPECT_TRUE(F(u"%#x", {0}) == u"0");
  EXPECT_TRUE(F(u"xm err:%d", {-5}) == u"xm err:-5");
  EXPECT_TRUE(F(u"%u", {4294967295u}) == u"4294967295");
  EXPECT_TRUE(F(u"%02d-%08X", {7, 0xBEEFu}) == u"07-0000BEEF");
  EXPECT_TRUE(F(u"%s", {static_cast<const char16_t*>(nullptr)}) == u"(null)");
  EXPECT_TRUE(F(u"100%%", {}) == u"100%");
  // Missing arguments never read past the list.
  EXPECT_TRUE(F(u"%s %d", {}) == u"(null) 0");
}

TEST(RecordFormat, LongTextIsCut) {
  std::u16string big(5000, u'a');
  char16_t buf[zin::kRecordTextMax + 1];
  // The size passed includes the ending zero, so at most kRecordTextMax units are text and buf[n]
  // stays inside the array.
  size_t n = zin::FormatRecord(buf, zin::kRecordTextMax + 1, u"%s", {big});
  EXPECT_EQ(n, zin::kRecordTextMax);
  EXPECT_EQ(buf[n], 0);
}

TEST(RecordFormat, RecordTextHasPrefixAndLimit) {
  std::wstring big(3000, L'b');
  std::wstring t = zin::RecordText(L"%s", {big});
  // The limit covers the formatted text alone; the three units of the prefix come on top.
  EXPECT_EQ(t.size(), 3 + zin::kRecordTextMax);
  EXPECT_EQ(t.substr(0, 3), L"xm ");
}

TEST(LogRetention, Rule) {
  const std::string today = zin::TodayLogName("Install", 2026, 12, 21);
  EXPECT_EQ(today, "Install_2026-12-21.log");
  // The prefix compares with case: "Install_notes.txt" goes whatever follows the prefix, while
  // "install_2024-01-01.log" stays.
  struct { const char* name; bool del; } cases[] = {
      {"Install_2024-01-01.log", true}, {"Install_notes.txt", true}, {"Install.log", false},
      {"install_2024-01-01.log", false}, {"Install_2026-12-21.log", false}, {".", false},
      {"..", false}, {"Other_2024-01-01.log", false}, {"Install", true},
  };
  for (auto& c : cases) EXPECT_EQ(zin::ShouldDeleteLogFile(c.name, "Install", today), c.del) << c.name;
}

}  // namespace
