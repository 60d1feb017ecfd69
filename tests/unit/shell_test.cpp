// Base helpers behind the shell and files host functions: a COM server's
// registration entry.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "comserver.h"
#include "win32util.h"

namespace {

std::wstring Scratch(const wchar_t* tag) {
  std::wstring d = zin::TempFolder() + L"zt_shell_" + tag + L"_" +
                   std::to_wstring(::GetCurrentProcessId());
  ::CreateDirectoryW(d.c_str(), nullptr);
  return d;
}

void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  ::CloseHandle(h);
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

}  // namespace
