// Test host of the statistics module: runs VYStatModule with its arguments
// and prints what it saw, one "key=value" line each.
//   stathost [--appid N] [--key PATH] [--host NAME]
//            [--reg-dword N | --reg-qword N | --reg-none]   (UnionId below HKCU\PATH)
//            [--report ID]... [--wait-inflight] [--wait-reports] [--report-after-uninit ID]
//            [--bench N]   (N reports posted back to back; prints the cost of one post)
// The library is "qmstat.dll" beside this program.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "vystatmodule.h"

namespace {

// Keeps the trailing backslash, so callers append a file name directly.
std::wstring OwnFolder() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  while (n > 0 && buf[n - 1] != L'\\') --n;
  return std::wstring(buf, n);
}

// Flushed per line so that a test reading through a pipe can follow the steps as they happen.
void Out(const char* key, const char* value) {
  std::printf("%s=%s\n", key, value);
  std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int app_id = 163;
  std::wstring key = L"Software\\ZinTest\\Stats", host = L"stat.zelvo.test";
  std::vector<uint32_t> reports, after;
  bool wait_inflight = false, wait_reports = false;
  int bench = 0;
  // kKeep leaves the registry untouched, both here and at the end; kNone still creates the key but
  // leaves it without the value.
  enum { kKeep, kDword, kQword, kNone } reg = kKeep;
  unsigned long long reg_value = 0;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    // Empty when the option comes last, so numbers then read as 0 and texts as empty; the extra
    // ++i merely ends the loop.
    const wchar_t* v = i + 1 < argc ? argv[i + 1] : L"";
    if (a == L"--appid") app_id = _wtoi(v), ++i;
    else if (a == L"--key") key = v, ++i;
    else if (a == L"--host") host = v, ++i;
    else if (a == L"--reg-dword") reg = kDword, reg_value = _wcstoui64(v, nullptr, 10), ++i;
    else if (a == L"--reg-qword") reg = kQword, reg_value = _wcstoui64(v, nullptr, 10), ++i;
    else if (a == L"--reg-none") reg = kNone;
    else if (a == L"--report") reports.push_back(wcstoul(v, nullptr, 10)), ++i;
    else if (a == L"--report-after-uninit") after.push_back(wcstoul(v, nullptr, 10)), ++i;
    else if (a == L"--bench") bench = _wtoi(v), ++i;
    else if (a == L"--wait-inflight") wait_inflight = true;
    else if (a == L"--wait-reports") wait_reports = true;
    else {
      std::fwprintf(stderr, L"stathost: unknown argument %ls\n", a.c_str());
      return 2;
    }
  }
  // Has to happen before Init, which receives the same key path.
  if (reg != kKeep) {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) ==
        ERROR_SUCCESS) {
      // Removing the old value first gives --reg-none its effect and keeps a value from an earlier
      // run from surviving.
      RegDeleteValueW(k, L"UnionId");
      if (reg == kDword) {
        // Keeps the low 32 bits: 4294967297 is stored as 1.
        DWORD d = static_cast<DWORD>(reg_value);
        RegSetValueExW(k, L"UnionId", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), sizeof(d));
      } else if (reg == kQword) {
        RegSetValueExW(k, L"UnionId", 0, REG_QWORD, reinterpret_cast<BYTE*>(&reg_value), sizeof(reg_value));
      }
      RegCloseKey(k);
    }
  }

  std::shared_ptr<zin::VYStatModule> stat = zin::VYStatModuleSingleton::Instance();
  Out("stopped_before", stat->IsStopped() ? "1" : "0");
  bool ok = stat->Init(app_id, key, host, L"");
  Out("init", ok ? "1" : "0");
  Out("stopped_after_init", stat->IsStopped() ? "1" : "0");
  for (uint32_t id : reports) stat->ReportEvent(id);
  if (bench > 0) {
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < bench; ++i) stat->ReportEvent(25104);
    QueryPerformanceCounter(&t1);
    // Ticks become microseconds, then are divided by the number of posts: 50000 ticks at 10 MHz
    // for 1000 reports print 5.00. The 1e6 factor makes the arithmetic floating point, so
    // fractions survive. Only the time until ReportEvent returns is measured.
    std::printf("bench_us_per_report=%.2f\n", (t1.QuadPart - t0.QuadPart) * 1e6 / f.QuadPart / bench);
    std::fflush(stdout);
  }
  if (wait_inflight) {
    std::wstring mark = OwnFolder() + L"inflight";
    bool seen = false;
    // Up to 400 checks 50 ms apart, so it gives up after about 20 seconds and prints inflight=0.
    for (int i = 0; i < 400 && !seen; ++i) {
      seen = GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES;
      if (!seen) Sleep(50);
    }
    Out("inflight", seen ? "1" : "0");
  }
  if (wait_reports) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The event is set when this task runs. Taking that as "earlier reports are done" relies on
    // the module running its tasks in the order they were added, so this must stay after the
    // ReportEvent calls.
    stat->AddTask(std::make_shared<zin::EasyTask0>([done] { SetEvent(done); }));
    Out("reports", WaitForSingleObject(done, 20000) == WAIT_OBJECT_0 ? "done" : "timeout");
    CloseHandle(done);
  }
  stat->Uninit();
  Out("stopped_after_uninit", stat->IsStopped() ? "1" : "0");
  std::wstring lib = OwnFolder() + L"qmstat.dll";
  // The full path matches the DLL beside this program rather than a namesake elsewhere.
  // GetModuleHandleW adds no reference, so the check does not itself keep the library loaded.
  Out("loaded_after_uninit", GetModuleHandleW(lib.c_str()) ? "1" : "0");
  for (uint32_t id : after) stat->ReportEvent(id);
  // Leaves time for an effect of the late reports to show before the process ends.
  if (!after.empty()) Sleep(300);
  // Cleans up only when an option above wrote to the key; RegDeleteKeyW fails on a key that has
  // subkeys.
  if (reg != kKeep) RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
  Out("end", "1");
  return 0;
}
