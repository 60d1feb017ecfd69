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

namespace {

// One debug record of the child as "SECONDS TEXT" (CR and LF shown as \r \n).
void WriteRecord(FILE* f, double seconds, const std::wstring& text) {
  std::wstring esc;
  for (wchar_t c : text) {
    if (c == L'\r') esc += L"\\r";
    else if (c == L'\n') esc += L"\\n";
    else esc += c;
  }
  int n = WideCharToMultiByte(CP_UTF8, 0, esc.c_str(), static_cast<int>(esc.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, esc.c_str(), static_cast<int>(esc.size()), &s[0], n, nullptr,
                      nullptr);
  fprintf(f, "%.4f %s\n", seconds, s.c_str());
}

std::wstring ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& s) {
  SIZE_T got = 0;
  if (s.fUnicode) {
    std::wstring w(s.nDebugStringLength, L'\0');
    ReadProcessMemory(process, s.lpDebugStringData, &w[0], s.nDebugStringLength * sizeof(wchar_t),
                      &got);
    w.resize(wcsnlen(w.c_str(), w.size()));
    return w;
  }
  // Wine delivers OutputDebugStringW in the ANSI code page.
  std::string a(s.nDebugStringLength, '\0');
  ReadProcessMemory(process, s.lpDebugStringData, &a[0], s.nDebugStringLength, &got);
  a.resize(strnlen(a.c_str(), a.size()));
  int n = MultiByteToWideChar(CP_ACP, 0, a.data(), static_cast<int>(a.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, a.data(), static_cast<int>(a.size()), &w[0], n);
  return w;
}

}  // namespace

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
    for (bool running = true; running;) {
      DEBUG_EVENT ev;
      if (!WaitForDebugEvent(&ev, INFINITE)) break;
      DWORD cont = DBG_CONTINUE;
      switch (ev.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT: {
          std::wstring text = ReadDebugString(pi.hProcess, ev.u.DebugString);
          LARGE_INTEGER now;
          QueryPerformanceCounter(&now);
          WriteRecord(records, double(now.QuadPart - t0.QuadPart) / double(f.QuadPart), text);
          sample();
          break;
        }
        case EXCEPTION_DEBUG_EVENT:
          if (ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
            cont = DBG_EXCEPTION_NOT_HANDLED;
          break;
        case CREATE_PROCESS_DEBUG_EVENT:
          if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
          break;
        case LOAD_DLL_DEBUG_EVENT:
          if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
          break;
        case EXIT_PROCESS_DEBUG_EVENT:
          running = false;
          break;
        default:
          break;
      }
      if (running) sample();
      ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, cont);
    }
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
