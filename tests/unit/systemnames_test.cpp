// Names from the system in 260-unit buffers: the length limits and fallbacks.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "systemnames.h"

namespace {

// The path ends in a backslash, so the tests append names directly. The zeroed buffer makes a
// failed call return an empty string.
std::wstring TempDir() {
  wchar_t buf[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, buf);
  return buf;
}

TEST(SystemNames, ShellUniqueNameLimits) {
  const std::wstring dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::wstring existing = dir + L"zt_unique.txt";
  HANDLE h = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // An existing path gets another name beside it.
  std::wstring other = zin::ShellUniqueName(existing);
  EXPECT_FALSE(other.empty());
  EXPECT_NE(other, existing);
  // The new name must stay in the same folder, so only the part after dir may differ.
  EXPECT_EQ(other.compare(0, dir.size(), dir), 0);
  DeleteFileW(existing.c_str());

  // Long inputs are never handed to the shell: no answer, no overrun.
  struct Case {
    std::wstring path;
    bool create;
  } cases[] = {
      {dir + std::wstring(MAX_PATH, L'a'), false},
      {dir + std::wstring(MAX_PATH - 13 - dir.size(), L'b'), true},  // exists, no room for " (N)"
  };
  // The first path is longer than MAX_PATH and could not be created, so it is only passed in. The
  // second has 260 - 13 = 247 units in all: short enough for a real file, but at the length where
  // a number can no longer be added.
  for (const Case& c : cases) {
    if (c.create) {
      h = CreateFileW(c.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
    EXPECT_EQ(zin::ShellUniqueName(c.path), L"") << c.path.size();
    if (c.create) DeleteFileW(c.path.c_str());
  }
}

TEST(SystemNames, TempFileNameFitsTheBuffer) {
  const std::wstring dir = TempDir();
  std::wstring name;
  ASSERT_TRUE(zin::NewTempFileName(dir, L"zt", name));
  EXPECT_EQ(name.compare(0, dir.size(), dir), 0);
  // The call creates the file as well as naming it, so the test has to delete it.
  EXPECT_NE(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(name.c_str());
  // A folder whose new names could pass MAX_PATH units is refused before the call.
  name = L"unchanged";
  EXPECT_FALSE(zin::NewTempFileName(std::wstring(MAX_PATH - 13, L'c'), L"zt", name));
  // Short enough to pass the length check, so here the failure comes from the folder not existing.
  EXPECT_FALSE(zin::NewTempFileName(L"C:\\zt_no_such_dir", L"zt", name));
  EXPECT_EQ(name, L"unchanged");
}

TEST(SystemNames, ModuleFileNameFallsBackToTheProgram) {
  wchar_t self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  wchar_t k32[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(GetModuleHandleW(L"kernel32.dll"), k32, MAX_PATH), 0u);
  struct Case {
    const wchar_t* name;
    const wchar_t* want;
  } cases[] = {
      {nullptr, self},
      {L"kernel32.dll", k32},
      {L"KERNEL32", k32},
      {L"zt_not_loaded.dll", self},
  };
  // A null name and a module that is not loaded both give the program's own path. Windows ignores
  // case and adds ".dll" when the extension is missing, so KERNEL32 finds the same module.
  for (const Case& c : cases)
    EXPECT_EQ(zin::ModuleFileName(c.name), c.want) << (c.name ? "named" : "null");
}

TEST(SystemNames, SpecialFolderByNumber) {
  std::wstring folder;
  // The Windows folder exists on every system, so success can be demanded.
  ASSERT_TRUE(zin::ExistingSpecialFolder(CSIDL_WINDOWS, folder));
  EXPECT_FALSE(folder.empty());
  EXPECT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
  folder = L"unchanged";
  // No folder answers to this number; the call must fail and keep the old string.
  EXPECT_FALSE(zin::ExistingSpecialFolder(0x7F, folder));
  EXPECT_EQ(folder, L"unchanged");
}

}  // namespace
