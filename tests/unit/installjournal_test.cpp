#include "portable/installjournal.h"

#include <gtest/gtest.h>

namespace {

namespace j = zin::installjournal;
using zin::installrec::Entry;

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

std::string Narrow(const std::u16string& s) { return zin::installrec::ToUtf8(s); }

// Every step written reads back as written, the registry's arbitrary names
// and bytes included; the commit line only sets the flag.
TEST(InstallJournal, StepsReadBack) {
  j::RegistryValue had;
  had.view = u"64";
  had.root = u"HKLM";
  had.key = u"SOFTWARE\\Zelvo 看图";
  had.name = u"";  // the default value
  had.existed = true;
  had.type = 1;
  had.data = std::string("a\0b \r\n", 6);
  j::RegistryValue none;
  none.view = u"-";
  none.root = u"HKCU";
  none.key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  none.name = u"Zelvo auto start";
  j::RegistryValue key = none;
  key.name.clear();

  std::string text = j::HeaderLine() + j::FolderLine(false) + j::ParentsLine(1) +
                     j::NewLine(Folder(u"shell")) + j::NewLine(File(u"shell\\a b.dll", 5, 0xa)) +
                     j::ReplaceLine(7, File(u"Zelvo.exe", 9, 0xb, true)) +
                     j::KeepLine(Folder(u"data", true)) + j::ValueLine(had) + j::ValueLine(none) +
                     j::KeyLine(key) + j::UndoLine(u"service", {u"Zelvo Search", u""});
  j::Parsed p = j::ParseJournal(text);
  ASSERT_TRUE(p.ok) << p.error << " at line " << p.bad_line;
  EXPECT_FALSE(p.committed);
  ASSERT_EQ(p.steps.size(), 10u);
  EXPECT_EQ(p.steps[0].kind, j::StepKind::kFolder);
  EXPECT_FALSE(p.steps[0].folder_existed);
  EXPECT_EQ(p.steps[1].levels, 1u);
  EXPECT_EQ(p.steps[2].kind, j::StepKind::kNew);
  EXPECT_TRUE(p.steps[2].entry == Folder(u"shell"));
  EXPECT_TRUE(p.steps[3].entry == File(u"shell\\a b.dll", 5, 0xa));
  EXPECT_EQ(p.steps[4].kind, j::StepKind::kReplace);
  EXPECT_EQ(p.steps[4].aside, 7u);
  EXPECT_EQ(p.steps[5].kind, j::StepKind::kKeep);
  const j::RegistryValue& g = p.steps[6].value;
  EXPECT_EQ(Narrow(g.key), Narrow(had.key));
  EXPECT_EQ(Narrow(g.view), "64");
  EXPECT_TRUE(g.existed);
  EXPECT_EQ(g.type, 1u);
  EXPECT_EQ(g.data, had.data);
  EXPECT_TRUE(g.name.empty());
  EXPECT_FALSE(p.steps[7].value.existed);
  EXPECT_EQ(Narrow(p.steps[7].value.name), "Zelvo auto start");
  EXPECT_EQ(p.steps[8].kind, j::StepKind::kKey);
  EXPECT_EQ(p.steps[9].kind, j::StepKind::kUndo);
  EXPECT_EQ(Narrow(p.steps[9].undo_kind), "service");
  ASSERT_EQ(p.steps[9].undo_args.size(), 2u);
  EXPECT_EQ(Narrow(p.steps[9].undo_args[0]), "Zelvo Search");
  EXPECT_TRUE(p.steps[9].undo_args[1].empty());

  j::Parsed c = j::ParseJournal(text + j::CommitLine());
  ASSERT_TRUE(c.ok);
  EXPECT_TRUE(c.committed);
  EXPECT_EQ(c.steps.size(), p.steps.size());

  // A step cut by a kill is left out: its change had not started.
  std::string cut = text + j::CommitLine();
  cut.pop_back();
  j::Parsed torn = j::ParseJournal(cut);
  ASSERT_TRUE(torn.ok);
  EXPECT_FALSE(torn.committed);
  EXPECT_EQ(torn.steps.size(), p.steps.size());

  // Names that cannot be written give no line at all.
  EXPECT_EQ(j::NewLine(File(u"..\\x", 1, 1)), "");
  EXPECT_EQ(j::ReplaceLine(1, Folder(u"a")), "");
  EXPECT_EQ(j::RemoveLine(1, Folder(u"a")), "");
  EXPECT_EQ(j::UndoLine(u"two words", {}), "");
  EXPECT_EQ(j::UndoLine(u"", {}), "");
}

TEST(InstallJournal, BadJournalsSayWhichLine) {
  const std::string h = j::HeaderLine();
  const struct {
    std::string text;
    size_t bad_line;
  } cases[] = {
      {"", 1},
      {"ZINSTALL-RECORD 1\r\n", 1},
      {h + "N F n 1 - ..\\boot.ini\r\n", 2},
      {h + "R x F n 1 - a\r\n", 2},
      {h + "R 1 D n a\r\n", 2},  // folders are never replaced
      {h + "X 1 D n a\r\n", 2},
      {h + "X F n 1 - a\r\n", 2},
      {h + "Q\r\n", 2},
      {h + "CC\r\n", 2},
      {h + "C\r\nN D n a\r\n", 3},  // nothing after the commit
      {h + "G 16 HKLM 61 62 -\r\n", 2},
      {h + "G - HKEY_CLASSES 61 62 -\r\n", 2},
      {h + "G - HKLM 6 62 -\r\n", 2},
      {h + "G - HKLM 61 62 1:6\r\n", 2},
      {h + "G - HKLM 61 62 x:61\r\n", 2},
      {h + "G - HKLM 61 62\r\n", 2},
      {h + "Y - HKLM zz\r\n", 2},
      {h + "U\r\n", 2},
      {h + "U svc 6\r\n", 2},
      {h + "P 300\r\n", 2},
      {h + "I x\r\n", 2},
  };
  for (const auto& c : cases) {
    j::Parsed p = j::ParseJournal(c.text);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_EQ(p.bad_line, c.bad_line) << c.text;
    EXPECT_TRUE(p.steps.empty()) << c.text;
  }
}

// The record a transaction leaves: one entry a path, the last step winning
// (a file first created, then replaced again by a later step of the run).
TEST(InstallJournal, NewRecordFromSteps) {
  std::string text = j::HeaderLine() + j::FolderLine(true) + j::ParentsLine(0) +
                     j::KeepLine(Folder(u"data", true)) + j::NewLine(File(u"data\\a.txt", 1, 1)) +
                     j::ReplaceLine(1, File(u"Zelvo.exe", 2, 2, true)) +
                     j::ReplaceLine(2, File(u"DATA/A.TXT", 3, 3, true)) +
                     // Deleted by the script after it was written: not recorded.
                     j::NewLine(File(u"http.cer", 4, 4)) + j::RemoveLine(3, File(u"HTTP.cer", 4, 0)) +
                     // Deleted, then written again by the payload: recorded.
                     j::RemoveLine(4, File(u"shell.dll", 5, 0, true)) +
                     j::NewLine(File(u"shell.dll", 6, 6));
  j::Parsed p = j::ParseJournal(text);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.steps[7].kind, j::StepKind::kRemove);
  EXPECT_EQ(p.steps[7].aside, 3u);
  EXPECT_EQ(j::NewRecord(p),
            "ZINSTALL-RECORD 1\r\nI e\r\nP 0\r\nD e data\r\nF e 3 00000003 DATA\\A.TXT\r\n"
            "F e 2 00000002 Zelvo.exe\r\nF n 6 00000006 shell.dll\r\n");
  zin::installrec::Parsed back = zin::installrec::ParseRecord(j::NewRecord(p));
  EXPECT_TRUE(back.ok);
}

// What an upgrade removes of the installed version: files the new one does
// not carry, then folders the old one created, deepest first; a folder
// that was there before the product is never among them.
TEST(InstallJournal, DroppedByTheNewVersion) {
  const std::vector<Entry> old = {
      Folder(u"shell"),     Folder(u"shell\\old"), File(u"shell\\old\\x.dll", 1, 1),
      Folder(u"Tools", true), File(u"Tools\\t.exe", 1, 1), File(u"Zelvo.exe", 1, 1),
      File(u"readme.txt", 1, 1),
  };
  const std::vector<Entry> now = {Folder(u"SHELL"), File(u"zelvo.EXE", 2, 2)};
  std::vector<Entry> d = j::Dropped(old, now);
  std::vector<std::string> names;
  for (const Entry& e : d) names.push_back(Narrow(e.path));
  EXPECT_EQ(names, (std::vector<std::string>{"shell\\old\\x.dll", "Tools\\t.exe", "readme.txt",
                                             "shell\\old"}));
  EXPECT_TRUE(j::Dropped(old, old).empty());
  EXPECT_TRUE(j::Dropped({}, now).empty());
}

}  // namespace
