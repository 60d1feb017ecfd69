#include "win32util.h"

namespace zin {

ResourceBytes LoadResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type) {
  ResourceBytes out;
  HRSRC info = ::FindResourceW(module, name, type);
  HGLOBAL loaded = info ? ::LoadResource(module, info) : nullptr;
  if (!loaded) return out;
  out.found = true;
  out.data = ::LockResource(loaded);
  out.size = ::SizeofResource(module, info);
  return out;
}

std::wstring FullLongPath(const std::wstring& path) {
  std::wstring full = path;
  DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n > 0) {
    std::wstring buf(n, L'\0');
    DWORD m = ::GetFullPathNameW(path.c_str(), n, &buf[0], nullptr);
    // The size query counts the terminator but a successful copy does not: "C:\a" gives n = 5,
    // then m = 4. A value of n or more means the path outgrew the buffer, so the earlier form is
    // kept.
    if (m > 0 && m < n) full.assign(buf.c_str(), m);
  }
  DWORD l = ::GetLongPathNameW(full.c_str(), nullptr, 0);
  if (l > 0) {
    std::wstring buf(l, L'\0');
    DWORD m = ::GetLongPathNameW(full.c_str(), &buf[0], l);
    if (m > 0 && m < l) full.assign(buf.c_str(), m);
  }
  return full;
}

AdminMembership CurrentAdminMembership() {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return AdminMembership::kUnknown;
  BOOL member = FALSE;
  // A null token: the thread's impersonation token, else the process's.
  if (!::CheckTokenMembership(nullptr, sid, &member)) return AdminMembership::kUnknown;
  return member ? AdminMembership::kMember : AdminMembership::kNotMember;
}

}  // namespace zin
