// Protected-folder and directory-entry decisions of the recursive deleters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable/deleteguard.h"

namespace {

using zin::EntryAction;

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

TEST(DeleteGuard, ComparablePath) {
  struct Case {
    const char16_t* in;
    const char16_t* want;
  } cases[] = {
      {u"c:\\Users\\Me\\Documents\\", u"C:\\USERS\\ME\\DOCUMENTS"},
      {u"C:/Windows//System32", u"C:\\WINDOWS\\SYSTEM32"},
      {u"C:\\", u"C:"},
      {u"C:\\\\\\", u"C:"},
      {u"\\\\?\\C:\\Windows", u"C:\\WINDOWS"},
      {u"\\\\?\\UNC\\srv\\share\\x\\", u"\\\\SRV\\SHARE\\X"},
      {u"\\\\srv\\share", u"\\\\SRV\\SHARE"},
      {u"\\\\?\\Volume{ab}\\", u"\\\\?\\VOLUME{AB}"},
      {u"\\temp", u"\\TEMP"},
      {u"", u""},
      // Only ASCII letters are folded here; others pass unchanged.
      {u"C:\\用户\\É", u"C:\\用户\\É"},
  };
  for (const Case& c : cases) EXPECT_EQ(zin::ComparablePath(c.in), c.want) << Narrow(c.in);
}

TEST(DeleteGuard, RootPaths) {
  struct Case {
    const char16_t* path;
    bool root;
  } cases[] = {
      {u"C:", true},           {u"c:\\", true},         {u"D:/", true},
      {u"\\\\?\\C:\\", true},  {u"\\\\srv\\share\\", true}, {u"\\\\srv", true},
      {u"\\\\?\\UNC\\srv\\share", true}, {u"\\\\?\\Volume{1}\\", true},
      {u"\\", true},           {u"", true},             {u"\\\\", true},
      {u"C:\\x", false},       {u"\\\\srv\\share\\dir", false},
      {u"\\\\?\\Volume{1}\\dir", false}, {u"CC:", false}, {u"C:\\Windows", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zin::IsRootPath(c.path), c.root) << Narrow(c.path);
}

TEST(DeleteGuard, ProtectedFolders) {
  const std::vector<std::u16string> folders = {
      u"C:\\WINDOWS", u"C:\\USERS\\ME\\DOCUMENTS", u"C:\\PROGRAMDATA\\MICROSOFT\\WINDOWS\\START MENU\\PROGRAMS",
      u"",  // an unknown folder never matches everything
  };
  struct Case {
    const char16_t* path;
    bool refused;
  } cases[] = {
      {u"C:\\Windows", true},
      {u"c:\\windows\\", true},
      {u"C:/Users/me/Documents", true},
      {u"\\\\?\\C:\\Users\\Me\\Documents\\", true},
      {u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\", true},
      {u"C:\\", true},
      {u"", true},
      // Folders below or beside a protected one are deleted as usual.
      {u"C:\\Users\\me\\Documents\\Zelvo", false},
      {u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Zelvo", false},
      {u"C:\\Windows2", false},
      {u"C:\\Users\\me\\Document", false},
      {u"D:\\Zelvo", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zin::IsProtectedFolder(c.path, folders), c.refused) << Narrow(c.path);
}

TEST(DeleteGuard, Wildcards) {
  EXPECT_TRUE(zin::HasWildcard(u"C:\\x\\*.*"));
  EXPECT_TRUE(zin::HasWildcard(u"C:\\x\\a?c"));
  EXPECT_FALSE(zin::HasWildcard(u"C:\\x*\\abc"));
  EXPECT_FALSE(zin::HasWildcard(u"C:\\x\\abc"));
  EXPECT_FALSE(zin::HasWildcard(u""));
}

TEST(DeleteGuard, EntryActions) {
  struct Case {
    const char16_t* name;
    uint32_t attrs;
    EntryAction want;
  } cases[] = {
      {u".", zin::kAttrDirectory, EntryAction::kSkip},
      {u"..", zin::kAttrDirectory, EntryAction::kSkip},
      {u"sub", zin::kAttrDirectory, EntryAction::kRecurse},
      {u"sub", zin::kAttrDirectory | zin::kAttrReadOnly, EntryAction::kRecurse},
      // A junction or folder link is removed itself, never walked into.
      {u"link", zin::kAttrDirectory | zin::kAttrReparsePoint, EntryAction::kRemoveFolderLink},
      {u"..", zin::kAttrDirectory | zin::kAttrReparsePoint, EntryAction::kSkip},
      {u"a.txt", 0x20, EntryAction::kDeleteFile},
      {u"a.txt", 0x80, EntryAction::kDeleteFile},
      {u"ro.txt", zin::kAttrReadOnly | 0x20, EntryAction::kClearReadOnlyDelete},
      {u"flink", zin::kAttrReparsePoint, EntryAction::kDeleteFileLink},
      {u"flink", zin::kAttrReparsePoint | zin::kAttrReadOnly, EntryAction::kDeleteFileLink},
      // A file named like the dot entries is an ordinary file.
      {u".", 0x20, EntryAction::kDeleteFile},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(zin::ClassifyEntry(c.name, c.attrs)), static_cast<int>(c.want))
        << Narrow(c.name) << " attrs " << c.attrs;
}

TEST(DeleteGuard, FoldersBetween) {
  // The folders below base and above the leaf, each named by the prefix
  // length of the path; a path not strictly below base gives false.
  struct Case {
    const char16_t* base;
    const char16_t* path;
    bool below;
    std::vector<std::u16string> folders;
  } cases[] = {
      {u"D:\\Apps\\Zelvo", u"D:\\Apps\\Zelvo\\a.dll", true, {}},
      {u"D:\\Apps\\Zelvo", u"D:\\Apps\\Zelvo\\shell\\x64\\a.dll", true,
       {u"D:\\Apps\\Zelvo\\shell", u"D:\\Apps\\Zelvo\\shell\\x64"}},
      // Spellings of base differ from the path's: case, slashes, trailing and
      // doubled separators, the long-path prefix.
      {u"d:/apps/zelvo/", u"D:\\Apps\\Zelvo\\shell\\a.dll", true, {u"D:\\Apps\\Zelvo\\shell"}},
      {u"D:\\Apps\\Zelvo", u"\\\\?\\D:\\Apps\\Zelvo\\s\\a", true, {u"\\\\?\\D:\\Apps\\Zelvo\\s"}},
      {u"D:\\Apps\\Zelvo", u"D:\\Apps\\Zelvo\\\\s\\\\a\\", true, {u"D:\\Apps\\Zelvo\\\\s"}},
      {u"D:\\", u"D:\\x\\y", true, {u"D:\\x"}},
      // Not strictly below: base itself, a sibling sharing its name's start,
      // a parent, another drive, an empty base.
      {u"D:\\Apps\\Zelvo", u"D:\\Apps\\Zelvo", false, {}},
      {u"D:\\Apps\\Zelvo", u"D:\\Apps\\Zelvo\\", false, {}},
      {u"D:\\Apps\\Zelvo", u"D:\\Apps\\ZelvoX\\a", false, {}},
      {u"D:\\Apps\\Zelvo", u"D:\\Apps\\a", false, {}},
      {u"D:\\Apps\\Zelvo", u"C:\\Apps\\Zelvo\\a", false, {}},
      {u"", u"D:\\a\\b", false, {}},
  };
  for (const Case& c : cases) {
    std::u16string path = c.path;
    std::vector<size_t> prefixes;
    EXPECT_EQ(zin::FoldersBetween(c.base, path, &prefixes), c.below) << Narrow(path);
    std::vector<std::u16string> got;
    for (size_t n : prefixes) got.push_back(path.substr(0, n));
    EXPECT_EQ(got, c.folders) << Narrow(path);
  }
}

}  // namespace
