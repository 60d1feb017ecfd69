// The well-known folders that no deletion or access-list change may treat
// as a product's, and the form paths are compared in.
#pragma once
#include <string>
#include <vector>

namespace zin {

// Full, long and upper-cased form of a path, for comparison only.
std::wstring ComparableForm(const std::wstring& path);

// The system, program, profile and shared folders of this machine and user,
// each in its comparable form (queried once per process).
const std::vector<std::u16string>& ProtectedFolders();

}  // namespace zin
