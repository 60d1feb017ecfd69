#include "unattended.h"

#include <atomic>

#include "boxfont.h"
#include "cvybaselog.h"
#include "portable/boxanswer.h"
#include "strconv.h"

namespace zin {

namespace {
std::atomic<bool> g_unattended{false};
std::atomic<bool> g_completed{false};
std::atomic<bool> g_reboot{false};
std::atomic<unsigned> g_failure{0};
std::atomic<bool> g_cancel{false};
}  // namespace

void SetUnattended(bool on) { g_unattended = on; }
bool IsUnattended() { return g_unattended; }
void MarkInstallCompleted() { g_completed = true; }
bool InstallCompleted() { return g_completed; }

void NoteRunFailure(unsigned code) {
  unsigned none = 0;
  if (code != 0 && g_failure.compare_exchange_strong(none, code))
    ZIN_LOG("run failure noted: exit code {}", code);
}

void NoteWriteError(unsigned long error) { NoteRunFailure(ExitCodeOfError(error)); }
void RequestCancel(const char* from) {
  if (g_completed || g_cancel.exchange(true)) return;
  ZIN_LOG("cancel requested ({})", from);
  NoteRunFailure(kExitCancelled);
}

bool CancelRequested() { return g_cancel && !g_completed; }

void NoteRebootNeeded() { g_reboot = true; }
unsigned NotedFailure() { return g_failure; }

UINT RunExitCode() {
  if (!g_unattended) return 0;
  if (g_completed) return g_reboot ? kExitRebootNeeded : kExitDone;
  return g_failure ? g_failure.load() : kExitFailed;
}

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
  if (!g_unattended) return MessageBoxWithGlyphs(owner, text, caption, type);
  int answer = DefaultBoxAnswer(type);
  ZIN_LOG("unattended: box \"{}\" answered {}: {}", WideToUtf8(caption), answer, WideToUtf8(text));
  DebugRecord(L"unattended box %s: %s", caption, text);
  return answer;
}

}  // namespace zin
