// The install record: what an install put into its install folder, so that
// the uninstall removes that and nothing else, and an upgrade knows what the
// installed version carried. Portable: data in, data out.
//
// File "Uninst.rec" in the install folder, beside Uninst.dar0/Uninst.dar1.
// UTF-8 text, one entry a line, each line ended by CR LF:
//
//   ZINSTALL-RECORD 1
//   I <state>
//   P <levels>
//   D <state> <path>
//   F <state> <size> <crc> <path>
//
// I        the install folder itself: "n" when the install created it, "e"
//          when it was there before (a user's folder: never removed whole).
// P        how many folders above the install folder the install created
//          (its parent, the parent's parent, ...), decimal; removed by the
//          uninstall when empty, innermost first.
// I and P come once each, before the entries; a record without them tells
// nothing of the install folder (I e, P 0 is the safe reading).
// <path>   relative to the install folder, components separated by "\", as
//          the archive stores the name (letter case kept); the rest of the
//          line, so it may hold spaces. Never empty, absolute, with ":" or
//          with a component of dots and spaces only other than ".": such a line
//          is refused.
// <state>  "n": nothing of that name was there before this product put it
//          there (a folder the product created, also in an earlier version);
//          "e": it existed before (a folder that was there, a file that was
//          replaced).
// <size>   the file's size in bytes, decimal.
// <crc>    the archive's CRC-32 of the file's content, 8 lowercase hex digits,
//          or "-" when the archive has none.
//
// Folders come before the files below them. Entries are written ahead of the
// change they name: a run that was killed may name a file it never wrote
// (the transaction's journal settles that before the record is read). A last
// line without its CR LF is the tail of a killed write and is left out.
// Anything else that does not parse makes the whole record unreadable: the
// reader says which line, and the caller keeps its old behaviour.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zin {
namespace installrec {

constexpr const char16_t kRecordFileName[] = u"Uninst.rec";
constexpr const char kHeader[] = "ZINSTALL-RECORD 1";

struct Entry {
  bool folder = false;
  bool existed = false;
  uint64_t size = 0;     // files only
  bool has_crc = false;  // files only
  uint32_t crc = 0;
  std::u16string path;   // relative, "\" between components

  bool operator==(const Entry& o) const {
    return folder == o.folder && existed == o.existed && size == o.size &&
           has_crc == o.has_crc && (!has_crc || crc == o.crc) && path == o.path;
  }
};

// The header line, CR LF included.
std::string HeaderLine();
// One entry's line, CR LF included; empty when the path is not a safe
// relative path (see IsSafeRelativePath).
std::string EntryLine(const Entry& e);

// True when path stays below the folder it is relative to: not empty, no
// leading "\" or "/", no ":", no control character, no component of dots
// and spaces only other than "." (such as ".."), no empty component.
bool IsSafeRelativePath(std::u16string_view path);

// The I and P lines, CR LF included.
std::string InstallFolderLine(bool existed);
std::string ParentsLine(unsigned levels);

// One D or F line without its CR LF; null, or the reason it does not parse.
const char* ParseEntry(std::string_view line, Entry* e);

struct Parsed {
  bool ok = false;
  bool folder_known = false;    // an I line was read
  bool folder_existed = true;   // its state (true without one)
  unsigned created_parents = 0;
  std::vector<Entry> entries;
  size_t bad_line = 0;  // 1-based, when !ok
  std::string error;    // why, when !ok
};

// Reads a whole record (the file's bytes).
Parsed ParseRecord(std::string_view text);

// UTF-16 to UTF-8 and back; unpaired surrogates become U+FFFD, bad UTF-8
// gives false.
std::string ToUtf8(std::u16string_view s);
bool FromUtf8(std::string_view s, std::u16string* out);

// Comparable form of a relative path: "/" read as "\", ASCII letters in
// capitals (the platform compares names without regard to case).
std::u16string ComparableRelative(std::u16string_view path);

}  // namespace installrec
}  // namespace zin
