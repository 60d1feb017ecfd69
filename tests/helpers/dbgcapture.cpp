// Runs a program under the Win32 debug API and records its debug output:
//   dbgcapture.exe OUTFILE PROGRAM [ARGS...]
// Each OUTPUT_DEBUG_STRING_EVENT becomes one UTF-8 line of OUTFILE, with CR
// and LF inside a record written as \r and \n. The exit code is the program's.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Quote(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring q = L"\"";
  for (wchar_t c : a) {
    if (c == L'"') q += L'\\';
    q += c;
  }
  return q + L"\"";
}

void WriteRecord(FILE* f, const std::wstring& text) {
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
  fwrite(s.data(), 1, s.size(), f);
  fputc('\n', f);
  fflush(f);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  FILE* out = _wfopen(argv[1], L"wb");
  if (!out) return 2;
  std::wstring cmd;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) cmd += L' ';
    cmd += Quote(argv[i]);
  }
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                      nullptr, &si, &pi))
    return 126;
  DWORD code = 0;
  for (bool running = true; running;) {
    DEBUG_EVENT ev;
    if (!WaitForDebugEvent(&ev, INFINITE)) break;
    DWORD cont = DBG_CONTINUE;
    switch (ev.dwDebugEventCode) {
      case OUTPUT_DEBUG_STRING_EVENT: {
        const OUTPUT_DEBUG_STRING_INFO& s = ev.u.DebugString;
        SIZE_T got = 0;
        if (s.fUnicode) {
          std::wstring w(s.nDebugStringLength, L'\0');
          ReadProcessMemory(pi.hProcess, s.lpDebugStringData, &w[0],
                            s.nDebugStringLength * sizeof(wchar_t), &got);
          w.resize(wcsnlen(w.c_str(), w.size()));
          WriteRecord(out, w);
        } else {
          // Wine delivers OutputDebugStringW in the ANSI code page.
          std::string a(s.nDebugStringLength, '\0');
          ReadProcessMemory(pi.hProcess, s.lpDebugStringData, &a[0], s.nDebugStringLength, &got);
          a.resize(strnlen(a.c_str(), a.size()));
          int n = MultiByteToWideChar(CP_ACP, 0, a.data(), static_cast<int>(a.size()), nullptr, 0);
          std::wstring w(n, L'\0');
          MultiByteToWideChar(CP_ACP, 0, a.data(), static_cast<int>(a.size()), &w[0], n);
          WriteRecord(out, w);
        }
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
        code = ev.u.ExitProcess.dwExitCode;
        running = false;
        break;
      default:
        break;
    }
    ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, cont);
  }
  fclose(out);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
