// Checks that keep file operations below a folder from passing through a
// link (junction, symbolic link, mount point) into a folder elsewhere.
#pragma once
#include <string>

namespace zin {

// The record of an operation refused because its path lies behind such a
// link: the caller's name, then the path.
constexpr wchar_t kThroughLinkRecord[] =
    L"Fun:%s, Description:%s lies behind a link below the install folder, refused!\r\n";

// The record of a write refused because its target is a linked file
// (IsLinkedFile): the caller's name, then the path.
constexpr wchar_t kLinkedFileRecord[] =
    L"Fun:%s, Description:%s is a link or a file with other names, refused!\r\n";

// True when the path is a reparse point itself (a missing path is not).
bool IsReparsePoint(const std::wstring& path);

// True when path names a file that writing to would change elsewhere too:
// a reparse point (a file symbolic link), a file whose final path is not
// path itself (a link the platform follows without saying so, as Wine does
// for a Unix link) or a file with more than one name (hard links). Folders
// and missing paths are not. folder_final, when given, is FinalPath of the
// path's folder (callers asking for many files of one folder keep it).
bool IsLinkedFile(const std::wstring& path, const std::wstring& folder_final = std::wstring());

// The final path of an existing file or folder, links resolved, in
// capitals, without the "\\?\" prefix; empty when it cannot be had.
std::wstring FinalPath(const std::wstring& path);

// True when one of the folders strictly below base and above the path's last
// component is a reparse point, or cannot be examined; with including_path,
// also when the path itself is one. A path that is not strictly below base,
// or an empty base, gives false: base is the folder whose contents are to
// stay inside it (the install folder).
bool PathCrossesReparsePoint(const std::wstring& base, const std::wstring& path,
                             bool including_path = false);

}  // namespace zin
