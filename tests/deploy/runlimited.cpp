// Runs a command line without administrator rights and writes its exit code
// (decimal) to a file, as runrc.exe does:
//   runlimited.exe RCFILE "COMMAND LINE"
// The child gets this process's token with the Administrators group made
// deny-only (CreateRestrictedToken), the token a user who is not an
// administrator, or an administrator who is not elevated, runs with.
// Exit codes: 0 the child ran, 2 usage, 3 no such token could be made,
// 4 the child could not be started.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Handle {
  HANDLE h = nullptr;
  ~Handle() {
    if (h) CloseHandle(h);
  }
};

// The token holds Administrators for deny only: checked, not assumed.
bool WithoutAdmins(HANDLE restricted, PSID admins) {
  Handle imp;
  if (!DuplicateToken(restricted, SecurityImpersonation, &imp.h)) return false;
  BOOL member = TRUE;
  return CheckTokenMembership(imp.h, admins, &member) && !member;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  Handle own, restricted;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) ||
      !OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own.h))
    return 3;
  SID_AND_ATTRIBUTES disable = {sid, 0};
  if (!CreateRestrictedToken(own.h, 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted.h) ||
      !WithoutAdmins(restricted.h, sid)) {
    fprintf(stderr, "runlimited: no token without administrators (error %lu)\n", GetLastError());
    return 3;
  }
  std::wstring cmd = argv[2];
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessAsUserW(restricted.h, nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi)) {
    fprintf(stderr, "runlimited: cannot start the command (error %lu)\n", GetLastError());
    return 4;
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  std::wstring tmp = std::wstring(argv[1]) + L".tmp";
  if (FILE* f = _wfopen(tmp.c_str(), L"wb")) {
    fprintf(f, "%lu\n", code);
    fclose(f);
    MoveFileExW(tmp.c_str(), argv[1], MOVEFILE_REPLACE_EXISTING);
  }
  return 0;
}
