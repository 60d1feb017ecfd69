// The access list of an install folder that does not lie in Program Files.
#pragma once
#include <string>

namespace zin {

// Gives the install folder a protected access list like Program Files':
// SYSTEM and Administrators full control, Users read and execute, all
// inherited by subfolders and files. Outside Program Files a new folder
// would inherit its parent's list, which on a second drive often lets users
// write where the elevated uninstaller and the service later load code.
// Entries a subfolder holds of its own (the product's "data" folder, which
// users may write on purpose) stay; only the inherited ones follow.
//
// Done only for a folder the caller knows this run created, or one that
// holds Uninst.dar0 (a product's, as the install leaves it), never for a
// root, a well-known folder, a link or a folder in Program Files (which has
// such a list already). True when the list was set.
bool ProtectInstallFolder(const std::wstring& folder, bool created_by_run = false);

}  // namespace zin
