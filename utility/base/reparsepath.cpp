#include "reparsepath.h"

#include <windows.h>

#include <vector>

#include "portable/deleteguard.h"

namespace zin {

namespace {

// The full form with "." and ".." resolved, and the long form of the part
// that exists, so that short names compare with long ones.
std::wstring FullLongPath(const std::wstring& path) {
  std::wstring full = path;
  DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n > 0) {
    std::wstring buf(n, L'\0');
    DWORD m = ::GetFullPathNameW(path.c_str(), n, &buf[0], nullptr);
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

std::wstring Upper(std::wstring s) {
  if (!s.empty()) ::CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

}  // namespace

bool IsReparsePoint(const std::wstring& path) {
  DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool PathCrossesReparsePoint(const std::wstring& base, const std::wstring& path,
                             bool including_path) {
  if (base.empty() || path.empty()) return false;
  const std::wstring full_base = FullLongPath(base);
  const std::wstring full = FullLongPath(path);
  // Upper-casing keeps every unit in place, so the prefix lengths found on
  // the folded forms name the same folders in the real spelling.
  const std::wstring ub = Upper(full_base), up = Upper(full);
  std::vector<size_t> prefixes;
  if (!FoldersBetween(reinterpret_cast<const char16_t*>(ub.c_str()),
                      std::u16string_view(reinterpret_cast<const char16_t*>(up.c_str()), up.size()),
                      &prefixes))
    return false;
  for (size_t len : prefixes) {
    std::wstring folder = full.substr(0, len);
    DWORD a = ::GetFileAttributesW(folder.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
      DWORD e = ::GetLastError();
      // Nothing below a missing folder exists yet; any other failure leaves
      // the folder unexamined, which is not taken as safe.
      return !(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND);
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  }
  return including_path && IsReparsePoint(full);
}

}  // namespace zin
