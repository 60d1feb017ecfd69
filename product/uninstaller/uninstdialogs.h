// The uninstaller's plain dialogs (modal, no owner): used when its skin package has no uninstaller pages.
#pragma once
#include <string>

struct Feedback {
  std::wstring reasons;     // chosen reason ids, comma separated
  std::wstring suggestion;
  std::wstring contact;
};

struct UninstallChoices {
  bool clear_user_data = false;
  Feedback feedback;
};

// Confirmation and the user-data choice; false when the user cancels.
bool AskUninstall(const std::wstring& product, UninstallChoices* choices);
// The optional feedback form; true when the user sent something.
bool AskFeedback(const std::wstring& product, Feedback* feedback);
// kept_folder: the install folder, when files in it that are not the
// product's were left there (empty: nothing kept).
void ShowDone(const std::wstring& product, bool removed, const std::wstring& kept_folder = L"");
