#include "shellfileop.h"

#include <shlwapi.h>

#include "basecontract.h"
#include "uitexts.h"
#include "unattended.h"

namespace zin {

// The shell reads a list of names ended by an empty one. Without the second zero it would read
// past the string for another name.
std::wstring DoubleTerminated(const std::wstring& path) {
  std::wstring s = path;
  s.push_back(L'\0');  // c_str() adds the first zero after this one
  return s;
}

int ShellFileOp(UINT func, FILEOP_FLAGS flags, const std::wstring& from, const std::wstring* to) {
  std::wstring src = DoubleTerminated(from);
  std::wstring dst = to ? DoubleTerminated(*to) : std::wstring();
  SHFILEOPSTRUCTW op = {};
  op.hwnd = nullptr;
  op.wFunc = func;
  op.pFrom = src.c_str();
  op.pTo = to ? dst.c_str() : nullptr;
  op.fFlags = flags;
  op.lpszProgressTitle = nullptr;
  op.hNameMappings = nullptr;
  return ::SHFileOperationW(&op);
}

PromptedDelete DeleteWithRetryPrompt(const std::wstring& path, FILEOP_FLAGS flags,
                                     const std::function<bool()>& refused) {
  PromptedDelete result;
  for (;;) {
    if (!::PathFileExistsW(path.c_str())) {
      result.outcome = PromptedDelete::kDeleted;
      return result;
    }
    if (refused()) {
      result.outcome = PromptedDelete::kRefused;
      return result;
    }
    result.code = ShellFileOp(FO_DELETE, flags, path, nullptr);
    if (result.code == 0) {
      result.outcome = PromptedDelete::kDeleted;
      return result;
    }
    std::wstring text = UiText("busy_delete.text", kBusyDeleteText, {{"path", path}});
    // An unattended run answers with the default button (Abort) instead of
    // waiting for a user who is not there.
    int answer =
        ShowMessageBox(nullptr, text, UiText("box.notice.title", kBusyDeleteTitle), MB_ICONQUESTION | MB_ABORTRETRYIGNORE);
    if (answer == IDRETRY) {
      result.retried = true;
      continue;
    }
    result.outcome = answer == IDABORT ? PromptedDelete::kAborted : PromptedDelete::kGaveUp;
    result.ignored = answer == IDIGNORE;
    return result;
  }
}

}  // namespace zin
