// Deletion guard: the comparable form of a path, roots and protected folders
// are never deletable, and entry classification never follows a link.
#include "fuzzcommon.h"
#include "portable/deleteguard.h"

FUZZ_SANITIZER_DEFAULTS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Cursor in(data, size);
  const uint32_t attributes = in.U32();
  const size_t split = in.U8();
  std::u16string all = fuzz::Text16(in.rest(), in.left());
  std::u16string path = all.substr(0, std::min(split, all.size()));
  std::u16string other = all.substr(path.size());

  std::u16string c = zin::ComparablePath(path);
  FUZZ_CHECK(c.find(u'/') == std::u16string::npos);
  for (char16_t u : c) FUZZ_CHECK(!(u >= u'a' && u <= u'z'));
  // No repeated separator after the share/device head, none at the end.
  size_t head = c.rfind(u"\\\\", 0) == 0 ? 2 : 0;
  if (c.rfind(u"\\\\?\\", 0) == 0) head = 4;
  for (size_t i = head + 1; i < c.size(); ++i) FUZZ_CHECK(!(c[i] == u'\\' && c[i - 1] == u'\\'));
  if (c.size() > head && c.size() > 1) FUZZ_CHECK(c.back() != u'\\');
  // A drive or relative path's comparable form is its own (the share and
  // device heads of malformed paths may read differently a second time).
  if (c.rfind(u"\\\\", 0) != 0) FUZZ_CHECK(zin::ComparablePath(c) == c);

  // Roots and listed folders are protected, in whatever spelling.
  if (zin::IsRootPath(path)) FUZZ_CHECK(zin::IsProtectedFolder(path, {}));
  FUZZ_CHECK(zin::IsProtectedFolder(path, {path}) || path.empty());
  FUZZ_CHECK(zin::IsProtectedFolder(path, {other}) ==
             (zin::IsRootPath(path) || (!other.empty() && zin::ComparablePath(other) == c)));
  FUZZ_CHECK(zin::IsRootPath(u""));

  zin::EntryAction a = zin::ClassifyEntry(path, attributes);
  if (attributes & zin::kAttrReparsePoint) FUZZ_CHECK(a != zin::EntryAction::kRecurse);
  if (attributes & zin::kAttrDirectory) {
    FUZZ_CHECK(a != zin::EntryAction::kDeleteFile && a != zin::EntryAction::kClearReadOnlyDelete);
    if (path == u"." || path == u"..") FUZZ_CHECK(a == zin::EntryAction::kSkip);
  } else {
    FUZZ_CHECK(a != zin::EntryAction::kRecurse && a != zin::EntryAction::kSkip);
  }
  bool wild = false;
  for (size_t i = path.size(); i > 0 && path[i - 1] != u'\\' && path[i - 1] != u'/'; --i)
    wild = wild || path[i - 1] == u'*' || path[i - 1] == u'?';
  FUZZ_CHECK(zin::HasWildcard(path) == wild);

  // Folders between: rising prefix lengths that end at separators inside
  // the path, and none when the path is not strictly below.
  std::vector<size_t> prefixes;
  bool below = zin::FoldersBetween(other, path, &prefixes);
  if (!below) FUZZ_CHECK(prefixes.empty());
  if (other.empty()) FUZZ_CHECK(!below);
  for (size_t i = 0; i < prefixes.size(); ++i) {
    FUZZ_CHECK(prefixes[i] < path.size());
    FUZZ_CHECK(path[prefixes[i]] == u'\\' || path[prefixes[i]] == u'/');
    if (i > 0) FUZZ_CHECK(prefixes[i] > prefixes[i - 1]);
  }
  return 0;
}
