/*
 * Lists the fixed drives from the system's drive mask and hands them, with the expanded Program
 * Files path and an existence test, to the portable rule that picks the driver folder.
 */
#include "fixeddrives.h"

#include <windows.h>
#include <shlwapi.h>

#include "portable/programfilesdrive.h"
#include "strconv.h"

namespace zin {

std::vector<std::wstring> FixedDrives() {
  std::vector<std::wstring> fixed;
  const DWORD mask = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 is A:, bit 2 is C:.
    if (!(mask & (1u << i))) continue;
    const std::wstring drive{static_cast<wchar_t>(L'A' + i), L':'};
    if (::GetDriveTypeW(drive.c_str()) == DRIVE_FIXED) fixed.push_back(drive);
  }
  return fixed;
}

std::wstring DriverInstallFolder() {
  std::vector<std::u16string> drives;
  for (const std::wstring& d : FixedDrives()) drives.push_back(U16(d));
  wchar_t expanded[MAX_PATH] = {};
  DWORD n = ::ExpandEnvironmentStringsW(L"%ProgramFiles%\\", expanded, MAX_PATH);
  // A result above MAX_PATH is the size needed, not a length written, so the buffer is emptied.
  if (n == 0 || n > MAX_PATH) expanded[0] = L'\0';
  auto exists = [](const std::u16string& path) {
    return ::PathFileExistsW(W(path).c_str()) != FALSE;
  };
  return W(ProgramFilesOnOtherDrive(drives, U16(expanded), exists));
}

}  // namespace zin
