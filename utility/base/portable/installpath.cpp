/*
 * Turns the text of an install folder into one normal spelling or names the fault that rules it
 * out, and tells whether a folder is or contains a well-known one. NormalizeInstallPath works on
 * the text alone: it trims, checks the drive, resolves the components on a stack and joins them
 * again. IsWellKnownOrAbove compares through ComparablePath instead, so it also takes folders that
 * were not normalized.
 */
#include "portable/installpath.h"

#include "portable/deleteguard.h"

namespace zin {

namespace {

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }

bool EqualsFolded(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Device names stay devices with any extension ("NUL.txt") in every folder.
bool IsDeviceName(std::u16string_view name) {
  // The cut is at the first dot, so "NUL.tar.gz" and "NUL .txt" both come down to NUL.
  std::u16string_view stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && IsBlank(stem.back())) stem.remove_suffix(1);
  for (std::u16string_view d : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
    if (EqualsFolded(stem, d)) return true;
  // COM1 to COM9 and LPT1 to LPT9 match; COM0 and COM10 do not.
  if (stem.size() == 4 && (EqualsFolded(stem.substr(0, 3), u"COM") || EqualsFolded(stem.substr(0, 3), u"LPT")))
    return stem[3] >= u'1' && stem[3] <= u'9';
  return false;
}

// The name must not be empty, since its last character is read. The caller has already dealt with
// empty names, "." and "..", and the trailing-dot rule would refuse the latter two.
bool IsGoodName(std::u16string_view name) {
  for (char16_t c : name) {
    if (c < 0x20) return false;
    for (char16_t bad : std::u16string_view(u"<>:\"|?*"))
      if (c == bad) return false;
  }
  // Windows drops trailing dots and spaces in some calls and not in others.
  if (name.back() == u' ' || name.back() == u'.') return false;
  return !IsDeviceName(name);
}

}  // namespace

InstallPathFault NormalizeInstallPath(std::u16string_view text, std::u16string* folder) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return InstallPathFault::kEmpty;
  // "D:x" fails on its third character and "\\server\share" on its first.
  if (text.size() < 3 || !IsLetter(text[0]) || text[1] != u':' || !IsSep(text[2]))
    return InstallPathFault::kNotDrivePath;

  std::vector<std::u16string_view> parts;
  size_t i = 3;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && !IsSep(text[end])) ++end;
    std::u16string_view name = text.substr(i, end - i);
    i = end + 1;
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      // A ".." with nothing left to remove is ignored, so "D:\..\x" gives "D:\x".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Checked as the name is met, so a bad name fails the path even when a later ".." would remove
    // it.
    if (!IsGoodName(name)) return InstallPathFault::kBadName;
    parts.push_back(name);
  }
  if (parts.empty()) return InstallPathFault::kDriveRoot;

  std::u16string out{Upper(text[0]), u':'};
  for (std::u16string_view p : parts) {
    out += u'\\';
    out += p;
  }
  // The limit applies to the joined result, so longer text that shrinks to 248 characters or fewer
  // is accepted.
  if (out.size() > kInstallPathMax) return InstallPathFault::kTooLong;
  *folder = out;
  return InstallPathFault::kNone;
}

const char* InstallPathFaultText(InstallPathFault fault) {
  switch (fault) {
    case InstallPathFault::kNone: return "acceptable";
    case InstallPathFault::kEmpty: return "empty";
    case InstallPathFault::kNotDrivePath: return "not an absolute drive path";
    case InstallPathFault::kDriveRoot: return "a drive root";
    case InstallPathFault::kBadName: return "a name Windows cannot hold as written";
    case InstallPathFault::kTooLong: return "too long";
  }
  return "unknown";
}

bool IsWellKnownOrAbove(std::u16string_view folder, const std::vector<std::u16string>& well_known) {
  std::u16string f = ComparablePath(folder);
  if (IsRootPath(f)) return true;
  for (const std::u16string& w : well_known) {
    std::u16string c = ComparablePath(w);
    if (c.empty()) continue;
    if (c == f) return true;
    // The separator test keeps "C:\WIN" from passing as a parent of "C:\WINDOWS". A folder below a
    // well-known one does not match.
    if (c.size() > f.size() && c.compare(0, f.size(), f) == 0 && c[f.size()] == u'\\') return true;
  }
  return false;
}

}  // namespace zin
