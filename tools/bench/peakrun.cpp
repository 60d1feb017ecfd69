// Runs a program and reports its time and peak working set:
//   peakrun.exe [--records OUT.txt] PROGRAM [ARGS...]
// The arguments are passed on joined by spaces as they stand (an NSIS
// installer wants "/D=C:\Program Files\x" unquoted and last). Prints
//   exit=N seconds=S peak_working_set=BYTES samples=N
// The peak is read from the process while it runs (every 5 ms) and once more
// after it ends when the system still answers for it.
// --records runs the program under the debug API and writes each of its debug
// output records to OUT.txt (UTF-8) as "SECONDS TEXT", seconds since the start;
// for a profile only (the debug events slow the program down).
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "debugrecords.h"

int wmain(int argc, wchar_t** argv) {
  FILE* records = nullptr;
  if (argc >= 3 && std::wstring(argv[1]) == L"--records") {
    records = _wfopen(argv[2], L"wb");
    if (!records) {
      fwprintf(stderr, L"peakrun: cannot write %ls\n", argv[2]);
      return 2;
    }
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) {
    fwprintf(stderr, L"usage: peakrun [--records OUT.txt] PROGRAM [ARGS...]\n");
    return 2;
  }
  std::wstring cmd = L"\"" + std::wstring(argv[1]) + L"\"";
  for (int i = 2; i < argc; ++i) cmd += L" " + std::wstring(argv[i]);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  DWORD flags = records ? DEBUG_ONLY_THIS_PROCESS : 0;
  if (!CreateProcessW(argv[1], &cmd[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi)) {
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
  if (records) {
    // One record as "SECONDS TEXT", seconds since the start.
    auto on_record = [&](const std::wstring& text) {
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      double seconds = double(now.QuadPart - t0.QuadPart) / double(f.QuadPart);
      fprintf(records, "%.4f %s\n", seconds, debugrecords::EscapedUtf8(text).c_str());
      sample();
    };
    debugrecords::DebugLoop(pi.hProcess, on_record, sample);
    WaitForSingleObject(pi.hProcess, INFINITE);
    fclose(records);
  } else {
    while (WaitForSingleObject(pi.hProcess, 5) == WAIT_TIMEOUT) sample();
  }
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
