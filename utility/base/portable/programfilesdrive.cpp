/*
 * Tries the Program Files path on each later fixed drive, in list order, and returns the first
 * that exists.
 */
#include "portable/programfilesdrive.h"

namespace zin {

std::u16string ProgramFilesOnOtherDrive(
    const std::vector<std::u16string>& fixed_drives, const std::u16string& program_files,
    const std::function<bool(const std::u16string&)>& folder_exists) {
  if (fixed_drives.size() < 2 || program_files.size() < 2) return program_files;
  // Drops "C:" but keeps the backslash, so "D:" gives "D:\Program Files\".
  const std::u16string below_drive = program_files.substr(2);
  for (size_t i = 1; i < fixed_drives.size(); ++i) {
    std::u16string candidate = fixed_drives[i] + below_drive;
    if (folder_exists(candidate)) return candidate;
  }
  return program_files;
}

}  // namespace zin
