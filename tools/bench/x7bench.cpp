// Extraction benchmark host:
//   x7bench.exe embed ARCHIVE.7z OUT.exe   copy of this program carrying ARCHIVE
//                                          as "_7Z" "APP.7Z" (bytes 0 and 1 exchanged)
//   x7bench.exe run DEST                   Lua_UnCompress7z("APP.7Z", DEST) in a fresh
//                                          engine; prints result, seconds, peak
//                                          working set and the working set before
//                                          the call
//   x7bench.exe run DEST tx                the same inside an install transaction of
//                                          DEST (journal, record, commit), timed whole
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "installtx.h"
#include "strconv.h"
#include "zinscriptengine.h"

namespace {

// The copy is made first because a running program's own file cannot be rewritten, so the resource
// goes into out. Returns 2 when a file cannot be copied or opened and 3 when the resource update
// fails.
int Embed(const wchar_t* archive, const wchar_t* out) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (!CopyFileW(self, out, FALSE)) return 2;
  FILE* f = _wfopen(archive, L"rb");
  if (!f) return 2;
  std::vector<char> data;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  // An archive starting with "7z" is stored starting with "z7". The size test keeps an empty or
  // one-byte file from being indexed past its end.
  if (data.size() >= 2) std::swap(data[0], data[1]);
  HANDLE h = BeginUpdateResourceW(out, FALSE);
  if (!h) return 3;
  if (!UpdateResourceW(h, L"_7Z", L"APP.7Z", MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                       data.data(), static_cast<DWORD>(data.size())))
    return 3;
  // FALSE commits the queued resource; until this call succeeds, out is still a plain copy.
  return EndUpdateResourceW(h, FALSE) ? 0 : 3;
}

int Run(const wchar_t* dest, bool transaction) {
  LockedEngine e = ZINScriptEngine::Lock();
  std::string src = "bench_ok = Lua_UnCompress7z('APP.7Z', [[" + zin::WideToUtf8(dest) + "]])";
  PROCESS_MEMORY_COUNTERS before = {sizeof before};
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  std::wstring why;
  if (transaction && !zin::tx::Transaction::Begin(dest, L"", &why)) {
    fwprintf(stderr, L"x7bench: no transaction: %ls\n", why.c_str());
    return 1;
  }
  bool ran = e.DoBuffer(src.data(), src.size(), "bench");
  if (transaction) ran = zin::tx::Transaction::CommitCurrent() && ran;
  QueryPerformanceCounter(&t1);
  bool ok = ran && e.GetGlobalBool("bench_ok");
  PROCESS_MEMORY_COUNTERS pmc = {sizeof pmc};
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  printf("ok=%d seconds=%.4f peak_working_set=%lu start_working_set=%lu\n", ok ? 1 : 0,
         double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart),
         static_cast<unsigned long>(pmc.PeakWorkingSetSize),
         static_cast<unsigned long>(before.WorkingSetSize));
  return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"embed") return Embed(argv[2], argv[3]);
  if (argc == 3 && std::wstring(argv[1]) == L"run") return Run(argv[2], false);
  if (argc == 4 && std::wstring(argv[1]) == L"run" && std::wstring(argv[3]) == L"tx")
    return Run(argv[2], true);
  fwprintf(stderr, L"usage: x7bench embed ARCHIVE OUT.exe | x7bench run DEST [tx]\n");
  return 2;
}
