#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "service.h"
#include "shellexec.h"
#include "winhandles.h"
#include "zinprocesstoolhelp.h"

using zin::ExecWithApplication;
using zin::ProcessToolHelp;
using zin::UniqueHandle;
using zin::UniqueService;

namespace {

std::wstring DeviceOf(const wchar_t* drive) {
  wchar_t dev[MAX_PATH] = {};
  if (!QueryDosDeviceW(drive, dev, MAX_PATH)) return L"";
  return dev;
}

TEST(ProcessToolHelp, DevicePathToDosPath) {
  const std::wstring c = DeviceOf(L"C:");
  ASSERT_FALSE(c.empty());
  std::wstring upper = c;
  for (wchar_t& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
  ASSERT_NE(upper, c);
  struct Case {
    std::wstring in, want;
  } cases[] = {
      {c + L"\\windows\\explorer.exe", L"C:\\windows\\explorer.exe"},
      {c + L"\\", L"C:\\"},
      // Every occurrence of the prefix is replaced.
      {c + L"\\a" + c + L"\\b", L"C:\\aC:\\b"},
      // A device of no drive maps to the empty drive text.
      {L"\\Device\\ZtNoSuchVolume\\dir\\f.exe", L"\\dir\\f.exe"},
      // Fewer than three backslashes: the empty prefix, nothing changes.
      {L"\\Device\\HarddiskVolume1", L"\\Device\\HarddiskVolume1"},
      {L"", L""},
      // The prefix compares case-sensitively: C:'s device in capitals is no drive.
      {upper + L"\\f", L"\\f"},
  };
  ProcessToolHelp tool;
  for (const Case& k : cases) {
    std::wstring p = k.in;
    EXPECT_TRUE(tool.DevicePathToDosPath(p));
    EXPECT_EQ(p, k.want) << std::string(k.in.begin(), k.in.end());
  }
}

TEST(ProcessToolHelp, FindAndEnd) {
  ProcessToolHelp tool;
  EXPECT_EQ(tool.FindProcessByName(L"zt_no_such_process.exe"), ProcessToolHelp::kNoProcess);
  EXPECT_EQ(tool.FindProcessByName(L""), ProcessToolHelp::kNoProcess);
  EXPECT_TRUE(ProcessToolHelp::EndProcessById(0));
  // A process that has ended (a made-up id could name a live process of the
  // prefix once Wine maps it, and ending that would be wrong). Its handle stays
  // open meanwhile, so the id cannot pass to a process another test starts.
  wchar_t sys[MAX_PATH] = {};
  GetSystemDirectoryW(sys, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(sys) + L"\\cmd.exe\" /c exit 0";
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &si, &pi));
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  EXPECT_TRUE(ProcessToolHelp::EndProcessById(pi.dwProcessId));
  CloseHandle(pi.hProcess);
}

// The own process gives the program's drive path; an id no process has gives false.
TEST(ProcessToolHelp, ImagePathOfProcess) {
  wchar_t self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring path;
  ASSERT_TRUE(ProcessToolHelp::ImagePathOfProcess(GetCurrentProcessId(), path));
  EXPECT_EQ(_wcsicmp(path.c_str(), self), 0) << std::string(path.begin(), path.end());
  path = L"unchanged";
  EXPECT_FALSE(ProcessToolHelp::ImagePathOfProcess(0, path));
  EXPECT_EQ(path, L"unchanged");
}

TEST(ProcessExec, ExecWithApplication) {
  wchar_t sys[MAX_PATH] = {};
  GetSystemDirectoryW(sys, MAX_PATH);
  // A missing program gives a WinExec error code, never a success value.
  UINT r = ExecWithApplication(L"C:\\zt_no_such_dir\\explorer.exe", "explorer.exe \"x\" \"\"", SW_HIDE);
  EXPECT_GT(r, 0u);
  EXPECT_LE(r, 31u);
  r = ExecWithApplication(std::wstring(sys) + L"\\cmd.exe", "cmd.exe /c exit 0", SW_HIDE);
  EXPECT_GT(r, 31u);
}

// Bare names found in the system folder get its path; anything else stays.
TEST(ProcessExec, SystemProgramPath) {
  wchar_t sys[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(sys, MAX_PATH), 0u);
  const std::wstring cmd = std::wstring(sys) + L"\\cmd.exe";
  struct Case {
    std::wstring in, want;
  } cases[] = {
      {L"cmd", cmd},
      {L"cmd.exe", cmd},
      {L"C:\\zt_dir\\cmd.exe", L"C:\\zt_dir\\cmd.exe"},
      {L"zt_dir/cmd.exe", L"zt_dir/cmd.exe"},
      {L"C:cmd.exe", L"C:cmd.exe"},
      {L"zt_no_such_program", L"zt_no_such_program"},
      {L"", L""},
  };
  for (const Case& k : cases) {
    std::wstring got = zin::SystemProgramPath(k.in);
    EXPECT_EQ(_wcsicmp(got.c_str(), k.want.c_str()), 0) << std::string(k.in.begin(), k.in.end());
  }
}

// The working folder a program starts in: its path without the last part.
TEST(ProcessExec, ProgramFolder) {
  const std::wstring deep = L"C:\\" + std::wstring(250, L'd') + L"\\" + std::wstring(20, L'f');
  struct Case {
    std::wstring in, want;
  } cases[] = {
      {L"C:\\dir\\app.exe", L"C:\\dir"},
      {L"C:\\app.exe", L"C:\\"},
      {L"app.exe", L""},
      {L"C:\\dir\\", L"C:\\dir"},
      // Only the first MAX_PATH - 1 units count: the cut name is dropped.
      {deep, L"C:\\" + std::wstring(250, L'd')},
  };
  for (const Case& k : cases)
    EXPECT_EQ(zin::ProgramFolder(k.in), k.want) << std::string(k.in.begin(), k.in.end());
}

// With wait the call returns only after the started program has ended, so
// what it wrote is there; a missing file fails both shell paths.
TEST(ProcessExec, ShellExecuteHiddenWaits) {
  wchar_t sys[MAX_PATH] = {}, tmp[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(sys, MAX_PATH), 0u);
  ASSERT_GT(GetTempPathW(MAX_PATH, tmp), 0u);
  const std::wstring cmd = std::wstring(sys) + L"\\cmd.exe";
  const std::wstring out = std::wstring(tmp) + L"zt_shellexec_wait.txt";
  DeleteFileW(out.c_str());
  EXPECT_TRUE(zin::ShellExecuteHidden(nullptr, cmd, L"/c echo done> \"" + out + L"\"", nullptr, true));
  EXPECT_NE(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(out.c_str());
  const std::wstring missing = L"C:\\zt_no_such_dir\\zt.exe";
  EXPECT_FALSE(zin::ShellExecuteHidden(L"open", missing, L"", nullptr, false));
  EXPECT_FALSE(zin::ShellExecuteHidden(nullptr, missing, L"", L"", true));
  EXPECT_FALSE(zin::ShellExecuteShown(L"open", missing, L"", L"C:\\zt_no_such_dir"));
}

// The message reaches the window of the class with its parameters; a class
// with no window is no error.
TEST(ProcessExec, PostToWindowOfClass) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ZtPostTarget";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND wnd = CreateWindowW(wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           wc.hInstance, nullptr);
  ASSERT_NE(wnd, nullptr);
  zin::PostToWindowOfClass(L"ZtPostTarget", WM_APP + 7, 11, 22);
  zin::PostToWindowOfClass(L"ZtNoSuchClass", WM_APP + 8, 0, 0);
  MSG msg = {};
  ASSERT_TRUE(PeekMessageW(&msg, wnd, WM_APP + 7, WM_APP + 7, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 11u);
  EXPECT_EQ(msg.lParam, 22);
  DestroyWindow(wnd);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

// A service that stays START_PENDING: the bounded poll gives false.
TEST(ProcessService, BoundedPollGivesFalse) {
  const std::wstring name = L"zt_svc_pending_" + std::to_wstring(GetCurrentProcessId());
  UniqueService scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ASSERT_TRUE(scm);
  UniqueService svc(CreateServiceW(scm.get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                   SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                   SERVICE_ERROR_IGNORE, L"D:\\tests\\dummysvc.exe --pending",
                                   nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(svc) << GetLastError();
  EXPECT_FALSE(zin::ServiceCommand(L"Lua_SCM", name, L"start", 1500));
  SERVICE_STATUS_PROCESS sp = {};
  DWORD need = 0;
  ASSERT_TRUE(QueryServiceStatusEx(svc.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&sp),
                                   sizeof(sp), &need));
  EXPECT_EQ(sp.dwCurrentState, static_cast<DWORD>(SERVICE_START_PENDING));
  // Clean up: ask it to stop, end its process if it will not.
  SERVICE_STATUS st = {};
  if (!ControlService(svc.get(), SERVICE_CONTROL_STOP, &st) && sp.dwProcessId) {
    UniqueHandle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, sp.dwProcessId));
    if (p) {
      TerminateProcess(p.get(), 1);
      WaitForSingleObject(p.get(), 5000);
    }
  }
  EXPECT_TRUE(DeleteService(svc.get()));
}

}  // namespace
