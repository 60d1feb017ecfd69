// The install folder's one spelling, decided before anything uses it, and the
// rules a folder must meet to be installed into. Portable: no Win32 calls.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zin {

// Longest accepted folder: the folder limit of CreateDirectory (260 - 12), so
// that a name can still be created below it.
constexpr size_t kInstallPathMax = 248;

enum class InstallPathFault {
  kNone,
  kEmpty,         // nothing but blanks
  kNotDrivePath,  // relative, drive-relative ("D:", "D:x"), share or device path
  kDriveRoot,     // "D:\" (also after "..")
  kBadName,       // a component Windows would read differently or not at all
  kTooLong,       // longer than kInstallPathMax
};

// Normal form of an install folder: blanks around the text dropped, '/' read
// as '\', repeated separators collapsed, "." dropped, ".." removing the
// component before it (never above the drive), no trailing separator, the
// drive letter upper-cased. The result is set only when the folder is
// acceptable. A component with a character that names cannot hold (<>:"|?*
// and control characters), ending in a space or a dot, or naming a device
// (CON, NUL, COM1, ...) makes the whole folder unacceptable.
InstallPathFault NormalizeInstallPath(std::u16string_view text, std::u16string* folder);

// English description for log lines.
const char* InstallPathFaultText(InstallPathFault fault);

// True when folder (in the comparable form of deleteguard.h) equals a
// well-known folder or lies above one: removing it would remove the
// well-known folder too.
bool IsWellKnownOrAbove(std::u16string_view folder, const std::vector<std::u16string>& well_known);

}  // namespace zin
