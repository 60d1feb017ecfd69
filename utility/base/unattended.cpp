/*
 * Keeps two process-wide flags that decide whether boxes are shown and what the exit code is. They
 * are atomic, so any thread may set or read them without a lock.
 */
#include "unattended.h"

#include <atomic>

#include "cvybaselog.h"
#include "portable/boxanswer.h"
#include "strconv.h"

namespace zin {

namespace {
std::atomic<bool> g_unattended{false};
std::atomic<bool> g_completed{false};
}  // namespace

void SetUnattended(bool on) { g_unattended = on; }
bool IsUnattended() { return g_unattended; }
void MarkInstallCompleted() { g_completed = true; }
bool InstallCompleted() { return g_completed; }
UINT RunExitCode() { return g_unattended && !g_completed ? 1 : 0; }

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
  if (!g_unattended) return ::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
  // The answer depends on type alone, and owner is not used on this path.
  int answer = DefaultBoxAnswer(type);
  ZIN_LOG("unattended: box \"{}\" answered {}: {}", WideToUtf8(caption), answer, WideToUtf8(text));
  DebugRecord(L"unattended box %s: %s", caption, text);
  return answer;
}

}  // namespace zin
