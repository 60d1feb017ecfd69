#include "reparsepath.h"

#include <windows.h>

#include <vector>

#include "portable/deleteguard.h"
#include "win32util.h"
#include "winhandles.h"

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

namespace {

std::wstring FinalPathOf(HANDLE h) {
  std::wstring buf(MAX_PATH, L'\0');
  for (int i = 0; i < 2; ++i) {
    DWORD n = ::GetFinalPathNameByHandleW(h, &buf[0], static_cast<DWORD>(buf.size()), 0);
    if (n == 0) return std::wstring();
    if (n < buf.size()) {
      buf.resize(n);
      if (buf.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        buf = L"\\" + buf.substr(7);
      else if (buf.compare(0, 4, L"\\\\?\\") == 0)
        buf = buf.substr(4);
      return Upper(buf);
    }
    buf.resize(n + 1);
  }
  return std::wstring();
}

}  // namespace

std::wstring FinalPath(const std::wstring& path) {
  UniqueFile f(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return f ? FinalPathOf(f.get()) : std::wstring();
}

bool IsLinkedFile(const std::wstring& path, const std::wstring& folder_final) {
  DWORD a = ::GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  UniqueFile f(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
  if (!f) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(f.get(), &info) && info.nNumberOfLinks > 1) return true;
  size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return false;
  std::wstring folder = folder_final.empty() ? FinalPath(path.substr(0, cut)) : folder_final;
  std::wstring final = FinalPathOf(f.get());
  if (folder.empty() || final.empty()) return false;
  if (final == folder + L"\\" + Upper(path.substr(cut + 1))) return false;
  // A short name reaches the same file under its long one.
  wchar_t long_name[MAX_PATH];
  DWORD n = ::GetLongPathNameW(path.c_str(), long_name, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return true;
  std::wstring l(long_name, n);
  size_t lc = l.find_last_of(L"\\/");
  return final != folder + L"\\" + Upper(lc == std::wstring::npos ? l : l.substr(lc + 1));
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
