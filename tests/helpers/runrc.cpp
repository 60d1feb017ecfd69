// Runs a program and writes its exit code (decimal) to a file:
//   runrc.exe RCFILE PROGRAM [ARGS...]
//   runrc.exe RCFILE --raw "COMMAND LINE"   (the command line exactly as given)
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring cmd;
  bool raw = std::wstring(argv[2]) == L"--raw" && argc > 3;
  if (raw) cmd = argv[3];
  for (int i = 2; !raw && i < argc; ++i) {
    if (i > 2) cmd += L' ';
    std::wstring a = argv[i];
    bool q = a.empty() || a.find_first_of(L" \t") != std::wstring::npos;
    cmd += q ? L"\"" + a + L"\"" : a;
  }
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 126;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  std::wstring tmp = std::wstring(argv[1]) + L".tmp";
  if (FILE* f = _wfopen(tmp.c_str(), L"wb")) {
    fprintf(f, "%lu\n", code);
    fclose(f);
    MoveFileExW(tmp.c_str(), argv[1], MOVEFILE_REPLACE_EXISTING);
  }
  return 0;
}
