// Exit codes of unattended runs of the installer and the uninstaller.
// Deployment tools map these numbers to their own responses: they are fixed
// as given here, never renumber them. README's "Deployment" lists the same table.
#pragma once

namespace zin {

enum ExitCode : unsigned {
  kExitDone = 0,              // installed (or removed)
  kExitAccessDenied = 5,      // access denied: not elevated, or a write was refused
  kExitFileHeld = 32,         // a file of the product is held and could not be replaced
  kExitDiskFull = 112,        // not enough disk space
  kExitCancelled = 1602,      // cancelled
  kExitFailed = 1603,         // any other failure
  kExitAnotherInstall = 1618, // another install of the product is running
  kExitRebootNeeded = 3010,   // done; a restart finishes it (files replaced at reboot)
};

// The code of a failed file write or delete, by its Win32 error; 0 when the
// error has no code of its own (the run then ends with kExitFailed).
inline unsigned ExitCodeOfError(unsigned long error) {
  switch (error) {
    case 32:   // ERROR_SHARING_VIOLATION
    case 33:   // ERROR_LOCK_VIOLATION
    case 1224: // ERROR_USER_MAPPED_FILE
      return kExitFileHeld;
    case 112:  // ERROR_DISK_FULL
    case 39:   // ERROR_HANDLE_DISK_FULL
      return kExitDiskFull;
    case 5:    // ERROR_ACCESS_DENIED
      return kExitAccessDenied;
    case 1223: // ERROR_CANCELLED: a write stopped by a cancel
      return kExitCancelled;
    default:
      return 0;
  }
}

}  // namespace zin
