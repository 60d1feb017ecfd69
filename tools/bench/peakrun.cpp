// Runs a program and reports its time and peak working set:
//   peakrun.exe PROGRAM [ARGS...]
// The arguments are passed on joined by spaces as they stand (an NSIS
// installer wants "/D=C:\Program Files\x" unquoted and last). Prints
//   exit=N seconds=S peak_working_set=BYTES samples=N
// The peak is read from the process while it runs (every 5 ms) and once more
// after it ends when the system still answers for it.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr, L"usage: peakrun PROGRAM [ARGS...]\n");
    return 2;
  }
  std::wstring cmd = L"\"" + std::wstring(argv[1]) + L"\"";
  for (int i = 2; i < argc; ++i) cmd += L" " + std::wstring(argv[i]);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  if (!CreateProcessW(argv[1], &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    fwprintf(stderr, L"peakrun: cannot start %ls (error %lu)\n", argv[1], GetLastError());
    return 2;
  }
  CloseHandle(pi.hThread);
  SIZE_T peak = 0;
  unsigned samples = 0;
  auto sample = [&] {
    PROCESS_MEMORY_COUNTERS pmc = {sizeof pmc};
    if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) {
      ++samples;
      if (pmc.PeakWorkingSetSize > peak) peak = pmc.PeakWorkingSetSize;
    }
  };
  while (WaitForSingleObject(pi.hProcess, 5) == WAIT_TIMEOUT) sample();
  QueryPerformanceCounter(&t1);
  sample();
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  printf("exit=%lu seconds=%.4f peak_working_set=%lu samples=%u\n", static_cast<unsigned long>(code),
         double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart), static_cast<unsigned long>(peak),
         samples);
  return 0;
}
