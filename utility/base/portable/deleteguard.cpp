/*
 * Makes the deleters' decisions from path text and attribute bits alone, without touching the
 * disk. The path tests bring both sides to the form ComparablePath builds before comparing, so
 * case, slash direction and prefixes do not matter; IsProtectedFolder asks IsRootPath first and
 * then goes through the caller's list. HasWildcard and ClassifyEntry stand apart and work on a raw
 * pattern and a single directory entry.
 */
#include "portable/deleteguard.h"

namespace zin {

namespace {

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Only s is folded, so prefix must already be upper-case and use backslashes.
bool StartsWithFolded(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = s[i], b = prefix[i];
    if (a == u'/') a = u'\\';
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - u'a' + u'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::u16string ComparablePath(std::u16string_view path) {
  std::u16string head;  // "\\" for share and device paths
  std::u16string_view rest = path;
  // The UNC forms must be tested before the shorter "\\?\" and "\\.\", which would match them too
  // and leave UNC as an ordinary component. "\\?\UNC\srv\x" becomes "\\SRV\X".
  if (StartsWithFolded(rest, u"\\\\?\\UNC\\") || StartsWithFolded(rest, u"\\\\.\\UNC\\")) {
    head = u"\\\\";
    rest.remove_prefix(8);
  } else if (StartsWithFolded(rest, u"\\\\?\\") || StartsWithFolded(rest, u"\\\\.\\")) {
    rest.remove_prefix(4);
    // "\\?\C:\x" is the plain drive path; other device names stay device paths.
    bool drive = rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == u':';
    if (!drive) head = u"\\\\?\\";
  } else if (rest.size() >= 2 && IsSep(rest[0]) && IsSep(rest[1])) {
    head = u"\\\\";
    rest.remove_prefix(2);
  }
  std::u16string out = head;
  for (char16_t c : rest) {
    // Separators right after a share or device head are dropped. Without a head a leading one is
    // kept, so "\a" and "a" stay different.
    if (IsSep(c)) {
      if (out.size() > head.size() && out.back() != u'\\') out.push_back(u'\\');
      else if (out.size() == head.size() && head.empty()) out.push_back(u'\\');
      continue;
    }
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    out.push_back(c);
  }
  while (out.size() > head.size() && out.back() == u'\\') out.pop_back();
  return out;
}

bool IsRootPath(std::u16string_view path) {
  std::u16string c = ComparablePath(path);
  if (c.empty()) return true;
  if (c == u"\\") return true;  // the root of the current drive
  if (c.size() == 2 && IsDriveLetter(c[0]) && c[1] == u':') return true;
  // "\\SERVER\SHARE" has two parts and is a root, "\\SERVER\SHARE\X" has three and is not. In a
  // volume path the "?" counts as the first part.
  if (c.size() >= 2 && c[0] == u'\\' && c[1] == u'\\') {
    // \\server\share (or \\?\device): at most two components below "\\".
    size_t parts = 0;
    size_t i = 2;
    while (i < c.size()) {
      ++parts;
      size_t next = c.find(u'\\', i);
      if (next == std::u16string::npos) break;
      i = next + 1;
    }
    return parts <= 2;
  }
  return false;
}

bool IsProtectedFolder(std::u16string_view path, const std::vector<std::u16string>& protected_folders) {
  if (IsRootPath(path)) return true;
  std::u16string c = ComparablePath(path);
  for (const std::u16string& p : protected_folders) {
    if (p.empty()) continue;
    if (ComparablePath(p) == c) return true;
  }
  return false;
}

// For base "C:\A" and path "c:\a\b\c" the prefix "c:\a" matches at 4, and the next separator gives
// the single length 6, "c:\a\b". The lengths index the path as passed in, not its comparable form.
bool FoldersBetween(std::u16string_view base, std::u16string_view path, std::vector<size_t>* prefixes) {
  prefixes->clear();
  const std::u16string want = ComparablePath(base);
  if (want.empty()) return false;
  size_t end = path.size();
  while (end > 0 && IsSep(path[end - 1])) --end;
  path = path.substr(0, end);
  // Every prefix that ends before a separator names a folder of the path;
  // the one whose comparable form is base's starts the folders below it.
  bool below = false;
  for (size_t i = 0; i < path.size(); ++i) {
    // The second of two adjacent separators is passed over, so a folder is not listed twice.
    if (!IsSep(path[i]) || (i > 0 && IsSep(path[i - 1]))) continue;
    if (below) {
      prefixes->push_back(i);
    } else if (ComparablePath(path.substr(0, i)) == want) {
      below = true;
    }
  }
  return below;
}

// Reads backwards and stops at the last separator, so a '*' in a parent folder does not count.
bool HasWildcard(std::u16string_view pattern) {
  size_t i = pattern.size();
  while (i > 0 && !IsSep(pattern[i - 1])) {
    char16_t c = pattern[i - 1];
    if (c == u'*' || c == u'?') return true;
    --i;
  }
  return false;
}

// The directory bit decides first, because folder links and file links are removed in different
// ways. The link test precedes the read-only test, so a read-only file link is still handled as a
// link.
EntryAction ClassifyEntry(std::u16string_view name, uint32_t attributes) {
  const bool reparse = (attributes & kAttrReparsePoint) != 0;
  if (attributes & kAttrDirectory) {
    if (name == u"." || name == u"..") return EntryAction::kSkip;
    return reparse ? EntryAction::kRemoveFolderLink : EntryAction::kRecurse;
  }
  if (reparse) return EntryAction::kDeleteFileLink;
  return (attributes & kAttrReadOnly) ? EntryAction::kClearReadOnlyDelete : EntryAction::kDeleteFile;
}

}  // namespace zin
