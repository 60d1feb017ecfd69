// A stand-in program that records how it was started:
//   appends its command line (UTF-8, one line) to <its own path>.log and exits 0.
// Tests put a copy where the installer starts a system program (netsh).
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  std::wstring log = std::wstring(self, n) + L".log";
  FILE* f = _wfopen(log.c_str(), L"ab");
  if (!f) return 1;
  const wchar_t* cl = GetCommandLineW();
  int len = WideCharToMultiByte(CP_UTF8, 0, cl, -1, nullptr, 0, nullptr, nullptr);
  std::string u(len > 0 ? len - 1 : 0, '\0');
  if (len > 1) WideCharToMultiByte(CP_UTF8, 0, cl, -1, &u[0], len, nullptr, nullptr);
  fprintf(f, "%s\n", u.c_str());
  fclose(f);
  return 0;
}
