// Counts running processes by image name (case ignored):
//   proccount.exe NAME.exe [--under ANCESTOR.exe]   exit code = the count
// --under counts only descendants of this program's nearest ancestor of that
// image name (say the test host that runs it), so processes that other tests
// start in the same prefix do not count.
#include <windows.h>
#include <tlhelp32.h>

#include <vector>

namespace {

DWORD ParentOf(const std::vector<PROCESSENTRY32W>& procs, DWORD pid) {
  for (const PROCESSENTRY32W& p : procs)
    if (p.th32ProcessID == pid) return p.th32ParentProcessID;
  return 0;
}

const PROCESSENTRY32W* Entry(const std::vector<PROCESSENTRY32W>& procs, DWORD pid) {
  for (const PROCESSENTRY32W& p : procs)
    if (p.th32ProcessID == pid) return &p;
  return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const wchar_t* under = nullptr;
  if (argc == 4 && lstrcmpW(argv[2], L"--under") == 0) under = argv[3];
  else if (argc != 2) return 255;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return 255;
  std::vector<PROCESSENTRY32W> procs;
  PROCESSENTRY32W e = {sizeof e};
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e)) procs.push_back(e);
  CloseHandle(snap);

  DWORD root = 0;
  if (under) {
    DWORD pid = GetCurrentProcessId();
    for (int depth = 0; depth < 32 && pid != 0; ++depth) {
      pid = ParentOf(procs, pid);
      const PROCESSENTRY32W* p = Entry(procs, pid);
      if (p && lstrcmpiW(p->szExeFile, under) == 0) { root = pid; break; }
    }
    if (!root) return 254;  // no such ancestor: nothing to count below
  }
  int n = 0;
  for (const PROCESSENTRY32W& p : procs) {
    if (lstrcmpiW(p.szExeFile, argv[1]) != 0) continue;
    bool below = !under;
    DWORD pid = p.th32ProcessID;
    // Bounded: a parent id may have been reused by a younger process.
    for (int depth = 0; !below && depth < 32 && pid != 0; ++depth) {
      pid = ParentOf(procs, pid);
      below = pid == root;
    }
    if (below) ++n;
  }
  return n;
}
