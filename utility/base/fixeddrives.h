// The machine's fixed drives and the Program Files folder a driver goes below.
#pragma once
#include <string>
#include <vector>

namespace zin {

// Letters and colons ("C:") of the fixed drives, in letter order.
std::vector<std::wstring> FixedDrives();

// %ProgramFiles% with a trailing separator, on the first fixed drive after the
// first one that has that folder, else as expanded (ProgramFilesOnOtherDrive);
// empty when the expansion fails or does not fit in MAX_PATH units.
std::wstring DriverInstallFolder();

}  // namespace zin
