// The shell's copy, move and delete of one path.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace zin {

// A copy of the path with a second terminating zero, as SHFileOperationW
// takes its lists of paths.
std::wstring DoubleTerminated(const std::wstring& path);

// SHFileOperationW on one path (to: the destination, or null) with no owner
// window; its result (0 on success).
int ShellFileOp(UINT func, FILEOP_FLAGS flags, const std::wstring& from, const std::wstring* to);

}  // namespace zin
