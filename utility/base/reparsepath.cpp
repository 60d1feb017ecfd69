#include "reparsepath.h"

#include <windows.h>

#include <vector>

#include "portable/deleteguard.h"
#include "win32util.h"

namespace zin {

namespace {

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
