// Recursive deletion of a folder, or of the entries a pattern matches, that
// never leaves the folder it is given.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace zin {

// Called with each file that cannot be deleted and the error code.
using DeleteErrorFn = std::function<void(const std::wstring& path, DWORD code)>;

// Deletes path with everything below it (or the entries a pattern matches).
// Drive roots and well-known folders are refused; links met on the way are
// removed, never followed; a path that lies below install_folder through a
// link is refused whole. Records begin with name.
void DeleteTree(const wchar_t* name, const std::wstring& path, const std::wstring& install_folder,
                const DeleteErrorFn& on_error = nullptr);

}  // namespace zin
