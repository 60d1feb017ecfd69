// Base helpers behind the shell and files host functions: a resource written
// to a file, a COM server's registration entry, the delete with the prompt.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "comserver.h"
#include "resourcefile.h"
#include "shellfileop.h"
#include "win32util.h"

namespace {

std::wstring Scratch(const wchar_t* tag) {
  std::wstring d = zin::TempFolder() + L"zt_shell_" + tag + L"_" +
                   std::to_wstring(::GetCurrentProcessId());
  ::CreateDirectoryW(d.c_str(), nullptr);
  return d;
}

std::string ReadAll(const std::wstring& path) {
  std::string out;
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[256];
  DWORD n = 0;
  while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  ::CloseHandle(h);
  return out;
}

void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  ::CloseHandle(h);
}

TEST(ShellResourceFile, WritesBytesWithTheExchangeRule) {
  const std::wstring dir = Scratch(L"res");
  static const char kArchive[] = "7z\xBC\xAF";
  struct Case {
    const wchar_t* type;
    const char* data;  // null: a resource that could not be locked
    DWORD size;
    zin::ResourceWrite want;
    std::string file;  // what the file holds afterwards
  } cases[] = {
      {L"_7Z", kArchive, 4, zin::ResourceWrite::kWritten, "z7\xBC\xAF"},
      {L"_7Z", "ab", 2, zin::ResourceWrite::kWritten, "ba"},
      {L"_7Z", "a", 1, zin::ResourceWrite::kWritten, "a"},
      {L"_7z", kArchive, 4, zin::ResourceWrite::kWritten, kArchive},
      {L"LUA", "return 1", 8, zin::ResourceWrite::kWritten, "return 1"},
      {L"LUA", "", 0, zin::ResourceWrite::kWritten, ""},
      {L"LUA", nullptr, 0, zin::ResourceWrite::kWritten, ""},
      {L"_7Z", nullptr, 4, zin::ResourceWrite::kNotWritten, ""},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::wstring path = dir + L"\\out" + std::to_wstring(i++) + L".bin";
    WriteText(path, "old contents");
    EXPECT_EQ(zin::WriteResourceFile(path, c.type, c.data, c.size), c.want) << i;
    EXPECT_EQ(ReadAll(path), c.file) << i;
  }
  // The stored bytes are left as they are.
  EXPECT_EQ(std::string(kArchive), "7z\xBC\xAF");
  EXPECT_EQ(zin::WriteResourceFile(dir + L"\\no\\such\\folder.bin", L"LUA", "x", 1),
            zin::ResourceWrite::kNotCreated);
}

TEST(ShellServerRegistration, LoadFailureKeepsTheLoadersError) {
  const std::wstring dir = Scratch(L"reg");
  const std::wstring text = dir + L"\\notadll.dll";
  WriteText(text, "not a library");
  for (const std::wstring& path : {text, dir + L"\\missing.dll"}) {
    ::SetLastError(0);
    EXPECT_EQ(zin::CallServerRegistration(path, true), zin::ServerCall::kNotLoaded);
    EXPECT_NE(::GetLastError(), 0u);
  }
}

TEST(ShellServerRegistration, LibraryWithoutTheEntryFails) {
  const std::wstring kernel = zin::SystemFolder() + L"\\kernel32.dll";
  EXPECT_EQ(zin::CallServerRegistration(kernel, true), zin::ServerCall::kFailed);
  EXPECT_EQ(zin::CallServerRegistration(kernel, false), zin::ServerCall::kFailed);
}

// The rounds that need no answer from the box (the box itself is driven by
// the end-to-end test of a held file).
TEST(ShellPromptedDelete, RoundsWithoutTheBox) {
  const std::wstring dir = Scratch(L"del");
  constexpr FILEOP_FLAGS kFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  int asked = 0;
  auto allow = [&] { ++asked; return false; };
  auto refuse = [&] { ++asked; return true; };

  // Missing: nothing to ask.
  zin::PromptedDelete d = zin::DeleteWithRetryPrompt(dir + L"\\missing.txt", kFlags, allow);
  EXPECT_EQ(d.outcome, zin::PromptedDelete::kDeleted);
  EXPECT_EQ(asked, 0);

  // Refused: the file stays.
  const std::wstring kept = dir + L"\\kept.txt";
  WriteText(kept, "x");
  d = zin::DeleteWithRetryPrompt(kept, kFlags, refuse);
  EXPECT_EQ(d.outcome, zin::PromptedDelete::kRefused);
  EXPECT_FALSE(d.retried);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ReadAll(kept), "x");

  // Allowed: the file and a folder with contents go.
  const std::wstring folder = dir + L"\\tree";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  WriteText(folder + L"\\inner.txt", "y");
  for (const std::wstring& path : {kept, folder}) {
    asked = 0;
    d = zin::DeleteWithRetryPrompt(path, kFlags, allow);
    EXPECT_EQ(d.outcome, zin::PromptedDelete::kDeleted);
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  ::RemoveDirectoryW(dir.c_str());
}

}  // namespace
