// Decisions of the recursive deleters: which folders are never removed and
// what to do with each directory entry. Portable: no Win32 calls.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zin {

// Attribute bits as the platform's find data carries them.
constexpr uint32_t kAttrReadOnly = 0x1;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrReparsePoint = 0x400;

// The form used to compare paths: '/' read as '\', the "\\?\" and "\\.\"
// prefixes dropped ("\\?\UNC\" becomes "\\"), repeated separators collapsed,
// trailing separators removed, ASCII letters upper-cased. The caller makes
// the path full and long first and may fold other letters itself.
std::u16string ComparablePath(std::u16string_view path);

// A drive root ("C:", "C:\"), a share root ("\\server\share", "\\server"), a
// device root ("\\?\Volume{...}\") or the empty path.
bool IsRootPath(std::u16string_view path);

// True when the path is a root or equals one of the protected folders, both
// compared in their comparable form.
bool IsProtectedFolder(std::u16string_view path, const std::vector<std::u16string>& protected_folders);

// The folders between base and a path below it: for each folder strictly
// below base and above the path's last component, outermost first, the
// length of the path's prefix that names it (none for a child of base).
// False when the path is not strictly below base, or base is empty. Both are
// full paths, compared in their comparable form; "." and ".." are not
// resolved.
bool FoldersBetween(std::u16string_view base, std::u16string_view path, std::vector<size_t>* prefixes);

// True when the last component of a search pattern holds '*' or '?'.
bool HasWildcard(std::u16string_view pattern);

enum class EntryAction {
  kSkip,                 // "." and ".."
  kRecurse,              // a real folder: walk into it, then remove it
  kDeleteFile,           // a file
  kClearReadOnlyDelete,  // a read-only file: make it normal, then delete it
  kRemoveFolderLink,     // a junction or folder symbolic link: remove the link only
  kDeleteFileLink,       // a file symbolic link: delete the link only
};

// What the walk does with one entry, by its name and attributes. A reparse
// point is never followed.
EntryAction ClassifyEntry(std::u16string_view name, uint32_t attributes);

}  // namespace zin
