// Running a program under the Win32 debug API and reading its debug output
// records; shared by dbgcapture.exe and the benchmarks' peakrun.exe.
#pragma once
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace debugrecords {

// A record as one UTF-8 line: CR and LF inside it written as \r and \n.
inline std::string EscapedUtf8(const std::wstring& text) {
  std::wstring esc;
  for (wchar_t c : text) {
    if (c == L'\r') esc += L"\\r";
    else if (c == L'\n') esc += L"\\n";
    else esc += c;
  }
  int n = WideCharToMultiByte(CP_UTF8, 0, esc.c_str(), static_cast<int>(esc.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, esc.c_str(), static_cast<int>(esc.size()), &s[0], n, nullptr,
                        nullptr);
  return s;
}

inline std::wstring ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& s) {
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
  std::wstring w(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, a.data(), static_cast<int>(a.size()), &w[0], n);
  return w;
}

// Debug events of a process started with DEBUG_ONLY_THIS_PROCESS until it
// ends: on_record(text) for each debug output record, after_event() after
// each event while the program runs. Breakpoints are passed over, other
// exceptions go back to the program. Returns the exit code it reported.
template <class OnRecord, class AfterEvent>
DWORD DebugLoop(HANDLE process, OnRecord on_record, AfterEvent after_event) {
  DWORD code = 0;
  for (bool running = true; running;) {
    DEBUG_EVENT ev;
    if (!WaitForDebugEvent(&ev, INFINITE)) break;
    DWORD cont = DBG_CONTINUE;
    switch (ev.dwDebugEventCode) {
      case OUTPUT_DEBUG_STRING_EVENT:
        on_record(ReadDebugString(process, ev.u.DebugString));
        break;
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
    if (running) after_event();
    ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, cont);
  }
  return code;
}

}  // namespace debugrecords
