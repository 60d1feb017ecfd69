// Checks that keep file operations below a folder from passing through a
// link (junction, symbolic link, mount point) into a folder elsewhere.
#pragma once
#include <string>

namespace zin {

// The record of an operation refused because its path lies behind such a
// link: the caller's name, then the path.
constexpr wchar_t kThroughLinkRecord[] =
    L"Fun:%s, Description:%s lies behind a link below the install folder, refused!\r\n";

// True when the path is a reparse point itself (a missing path is not).
bool IsReparsePoint(const std::wstring& path);

// True when one of the folders strictly below base and above the path's last
// component is a reparse point, or cannot be examined; with including_path,
// also when the path itself is one. A path that is not strictly below base,
// or an empty base, gives false: base is the folder whose contents are to
// stay inside it (the install folder).
bool PathCrossesReparsePoint(const std::wstring& base, const std::wstring& path,
                             bool including_path = false);

}  // namespace zin
