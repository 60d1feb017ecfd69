// Undo steps of an install: the line format, and the run newest first.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "installundo.h"
#include "portable/undosteps.h"

namespace {

// Each accepted pair is written as one line and parsed back, so writer and reader are checked
// against each other. A refused pair ends at the return value, since there is no line to parse.
TEST(UndoSteps, LinesOfSteps) {
  struct Case {
    const char16_t* program;
    const char16_t* params;
    bool ok;
  } cases[] = {
      {u"C:\\P\\svc.exe", u"--uninstall", true},
      {u"c:\\P\\svc.exe", u"", true},
      {u"\\\\server\\share\\x.exe", u"/u", true},
      {u"svc.exe", u"--uninstall", false},          // found through the search order
      {u"\\P\\svc.exe", u"", false},                // the current drive's
      {u"C:P\\svc.exe", u"", false},                // relative to C:'s current folder
      {u"\\\\?\\C:\\x.exe", u"", false},
      {u"C:\\P\\svc.exe", u"a\tb", false},
      {u"C:\\P\\svc.exe", u"a\r\nC:\\evil.exe\tx", false},
      {u"", u"", false},
  };
  for (const Case& c : cases) {
    std::u16string line;
    std::string why;
    EXPECT_EQ(zin::UndoStepLine({c.program, c.params}, &line, &why), c.ok) << why;
    if (!c.ok) continue;
    // Starts at 9 so that the zero expected below shows the parser set the count itself.
    size_t skipped = 9;
    auto back = zin::ParseUndoSteps(line, &skipped);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].program == c.program && back[0].params == c.params);
    EXPECT_EQ(skipped, 0u);
  }
}

// Of five lines, the two foreign ones are counted as skipped. The last has no line ending, so it
// is neither returned nor counted: two steps, two skipped.
TEST(UndoSteps, TornAndForeignLines) {
  const std::u16string text =
      u"C:\\a.exe\t1\r\n"
      u"not a step\r\n"
      u"rel.exe\tx\r\n"
      u"C:\\b.exe\t2\r\n"
      u"C:\\c.exe\t3";  // cut short by a kill
  size_t skipped = 0;
  auto steps = zin::ParseUndoSteps(text, &skipped);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_TRUE(steps[0].params == u"1" && steps[1].params == u"2");
  EXPECT_EQ(skipped, 2u);
}

// The process id in the name keeps test programs running at the same time apart. A folder that
// already exists is used as it is.
std::wstring Scratch() {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring d = std::wstring(tmp) + L"zt_undo_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(d.c_str(), nullptr);
  return d;
}

// Binary mode keeps the \r of each line; a file that cannot be opened reads as an empty string.
std::string Read(const std::wstring& path) {
  std::ifstream f(path.c_str(), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Kept through to disk, run newest first, then gone; nothing refused is kept.
TEST(UndoSteps, RunNewestFirst) {
  const std::wstring dir = Scratch();
  wchar_t sys[MAX_PATH];
  GetSystemDirectoryW(sys, MAX_PATH);
  const std::wstring cmd = std::wstring(sys) + L"\\cmd.exe";
  const std::wstring out = dir + L"\\order.txt";
  std::string why;
  // Each command appends with >>, so the order of the words in the file is the order of the runs.
  for (const wchar_t* word : {L"first", L"second", L"third"})
    ASSERT_TRUE(zin::AddUndoStep(dir, cmd, std::wstring(L"/c echo ") + word + L">>\"" + out + L"\"", &why)) << why;
  EXPECT_FALSE(zin::AddUndoStep(dir, L"cmd.exe", L"/c echo relative", &why));
  EXPECT_FALSE(zin::AddUndoStep(L"", cmd, L"/c echo nowhere", &why));
  // The count of 3 also shows that the two refused steps were not stored. The output is read right
  // after, so the commands must have ended by the time this returns.
  EXPECT_EQ(zin::RunUndoSteps(dir), 3);
  std::string got = Read(out);
  std::string flat;
  for (char c : got)
    if (c != '\r' && c != ' ') flat += c;
  EXPECT_EQ(flat, "third\nsecond\nfirst\n");
  EXPECT_EQ(GetFileAttributesW((dir + L"\\Uninst.tx\\undo").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(zin::RunUndoSteps(dir), 0) << "run once";
}

}  // namespace
