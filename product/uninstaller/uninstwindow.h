// The uninstaller's window, drawn by the skin toolkit from the skin package it
// carries ("Layout/Uninstall.xml"): confirmation, progress, feedback (only
// when the product has somewhere to send it), done.
#pragma once
#include <functional>
#include <string>

#include "uninstdialogs.h"

struct UninstallWindowRun {
  std::wstring product;
  bool feedback_wanted = false;
  // Runs on a worker thread once the user confirmed: the uninstall itself.
  // ask_feedback shows the feedback page and blocks until the user answered
  // (true: something to send). Returns the exit code; *kept_folder is set
  // when files that are not the product's were left in the install folder.
  std::function<int(const UninstallChoices& choices, const std::function<bool(Feedback*)>& ask_feedback,
                    std::wstring* kept_folder)>
      uninstall;
  int cancelled_code = 0;
};

// Hands the carried skin package to the toolkit; false when the uninstaller
// carries none, or none with the uninstaller's layout (a publisher's own
// skin): the plain dialogs are used then.
bool LoadUninstallSkin();
// Shows the window until the user closes it; *code is the run's exit code
// (cancelled_code when the user declined). false when the window could not
// be shown (nothing was done then).
bool RunUninstallWindow(const UninstallWindowRun& run, int* code);
