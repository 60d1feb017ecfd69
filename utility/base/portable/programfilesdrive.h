// Which drive's Program Files folder a driver is installed below. Portable: no
// Win32 calls.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace zin {

// The Program Files folder (program_files: %ProgramFiles% expanded, with its
// trailing separator) moved to the first fixed drive after the first one
// ("D:" with the drives listed "C:", "D:", ...) where folder_exists finds it;
// program_files unchanged when there is one fixed drive, none has the folder,
// or the text is too short to start with a drive.
std::u16string ProgramFilesOnOtherDrive(
    const std::vector<std::u16string>& fixed_drives, const std::u16string& program_files,
    const std::function<bool(const std::u16string&)>& folder_exists);

}  // namespace zin
