// Shortcut files: shell links to a program or file, and internet shortcuts.
#pragma once
#include <optional>
#include <string>

namespace zin {

// What a shell link carries beside its target; unset parts stay unset.
struct ShellLinkTexts {
  std::optional<std::wstring> arguments;
  std::optional<std::wstring> description;
};

// Each writes the shortcut file at link_path (its folder made when missing)
// and records the step that failed. A shell link's working folder is the
// target's folder.
bool CreateShellLink(const std::wstring& target, const ShellLinkTexts& texts,
                     const std::wstring& link_path);
bool CreateInternetShortcut(const std::wstring& url, const std::wstring& link_path);

}  // namespace zin
