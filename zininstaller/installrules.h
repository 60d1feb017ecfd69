// Pure rules of the installer window and its install run (no window calls).
#pragma once
#include <cstdint>
#include <string>

namespace zin {

// Monitor DPI snapped to the five layout scales (below 96 unchanged).
int SnapDpi(int dpi);

// Folder chooser: the chosen folder, or the chosen folder + "\" + base unless
// its last component already equals base (case-sensitive). A folder ending in
// "\" or "/" gets no second separator.
std::wstring ChosenInstallPath(const std::wstring& chosen, const std::wstring& base);

// Bytes needed as the global holds them ("%I64u": leading blanks, digits).
uint64_t ParseNeedBytes(const std::wstring& text);
// The free-space message for need bytes (need / 1024 / 1024 in single
// precision, two decimals), in the run's language.
std::wstring FreeSpaceMessage(uint64_t need);

// "$name$" in the edit's text: the first pair names a global. Returns false
// when the text has no such pair.
bool PlaceholderName(const std::wstring& text, std::wstring* name);
// Every occurrence of "$name$" replaced by value.
std::wstring ReplacePlaceholder(const std::wstring& text, const std::wstring& name,
                                const std::wstring& value);

// Progress estimate from the payload size in bytes.
int ProgressElapse(uint64_t payload_bytes);
// One progress tick: +2 while it stays below the maximum.
int ProgressStep(int value, int maximum);
// "安装中...  (N％)" in the default language.
std::wstring ProgressLabel(int value);
// Next background index of the rotation (0, 1, 2) and its image name.
int NextBackgroundIndex(int tag);
std::wstring BackgroundImage(int index);

}  // namespace zin
