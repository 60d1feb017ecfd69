// Counts running processes by image name (case ignored):
//   proccount.exe NAME.exe   exit code = the count
#include <windows.h>
#include <tlhelp32.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 255;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return 255;
  PROCESSENTRY32W e = {sizeof e};
  int n = 0;
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
    if (lstrcmpiW(e.szExeFile, argv[1]) == 0) ++n;
  CloseHandle(snap);
  return n;
}
