// The shell's copy, move and delete of one path.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

namespace zin {

// A copy of the path with a second terminating zero, as SHFileOperationW
// takes its lists of paths.
std::wstring DoubleTerminated(const std::wstring& path);

// SHFileOperationW on one path (to: the destination, or null) with no owner
// window; its result (0 on success).
int ShellFileOp(UINT func, FILEOP_FLAGS flags, const std::wstring& from, const std::wstring* to);

// How a delete with the Abort/Retry/Ignore box ended.
struct PromptedDelete {
  enum Outcome {
    kDeleted,   // deleted, or no longer there
    kRefused,   // the refusal check said no (perhaps after retries)
    kAborted,   // Abort: the caller ends the process
    kGaveUp,    // Ignore, or the box could not be shown
  } outcome = kDeleted;
  bool retried = false;  // Retry was answered at least once
  bool ignored = false;  // kGaveUp by Ignore
  int code = 0;          // the shell's last result, for kGaveUp
};

// Deletes path through the shell (flags) until it is gone; each failure asks
// the user in a box (kBusyDeleteText, no owner window) to retry, ignore or
// abort. Each round first checks that the path still exists and then asks
// refused whether it may be deleted.
PromptedDelete DeleteWithRetryPrompt(const std::wstring& path, FILEOP_FLAGS flags,
                                     const std::function<bool()>& refused);

}  // namespace zin
