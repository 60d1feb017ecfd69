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
// Done only for a folder this run created (a folder that was there before,
// a user's "C:\Tools" or an earlier install's, keeps its list), never for a
// root, a well-known folder, a link or a folder in Program Files (which has
// such a list already). True when the list was set.
bool ProtectInstallFolder(const std::wstring& folder, bool created_by_run);

// A folder as it was before the install made anything: taken before the
// install folder is created, asked once it is filled.
struct FolderBefore {
  std::wstring comparable;  // empty: nothing noted
  bool existed = false;
  // Folders the run is to make: the folder and the missing parents above it
  // (C:\Apps\Zelvo without C:\Apps: 2); 0 when the folder was there.
  int missing_levels = 0;
};
FolderBefore NoteFolderBefore(const std::wstring& folder);
// True when folder is the noted one and it was not there then.
bool CreatedSince(const FolderBefore& before, const std::wstring& folder);

}  // namespace zin
