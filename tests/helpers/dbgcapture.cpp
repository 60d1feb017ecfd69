// Runs a program under the Win32 debug API and records its debug output:
//   dbgcapture.exe OUTFILE PROGRAM [ARGS...]
// Each OUTPUT_DEBUG_STRING_EVENT becomes one UTF-8 line of OUTFILE, with CR
// and LF inside a record written as \r and \n. The exit code is the program's.
#include <windows.h>

#include <cstdio>
#include <string>

#include "debugrecords.h"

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
  std::string s = debugrecords::EscapedUtf8(text);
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
  DWORD code = debugrecords::DebugLoop(
      pi.hProcess, [&](const std::wstring& text) { WriteRecord(out, text); }, [] {});
  fclose(out);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
