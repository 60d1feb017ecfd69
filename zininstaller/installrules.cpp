#include "installrules.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "contract.h"
#include "uitexts.h"

namespace zin {

// Rounds down, so 143 gives 120; anything above 192 gives 192.
int SnapDpi(int dpi) {
  if (dpi < 96) return dpi;
  if (dpi < 120) return 96;
  if (dpi < 144) return 120;
  if (dpi < 168) return 144;
  if (dpi < 192) return 168;
  return 192;
}

std::wstring ChosenInstallPath(const std::wstring& chosen, const std::wstring& base) {
  size_t cut = chosen.find_last_of(L"\\/");
  std::wstring last = cut == std::wstring::npos ? chosen : chosen.substr(cut + 1);
  if (last == base) return chosen;
  std::wstring out = chosen;
  if (out.empty() || (out.back() != L'\\' && out.back() != L'/')) out += L'\\';
  return out + base;
}

// Stops at the first non-digit; text without digits gives 0, and overflow wraps modulo 2^64.
uint64_t ParseNeedBytes(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  uint64_t v = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) v = v * 10 + (text[i] - L'0');
  return negative ? uint64_t(0) - v : v;
}

std::wstring FreeSpaceMessage(uint64_t need) {
  float mb = float(need) / 1024 / 1024;
  wchar_t buf[32];
  std::swprintf(buf, 32, L"%0.2f", double(mb));
  return UiText("free_space.text", kFreeSpaceText, {{"mb", buf}});
}

// "$$" succeeds with an empty name; on failure *name is left untouched.
bool PlaceholderName(const std::wstring& text, std::wstring* name) {
  size_t a = text.find(L'$');
  if (a == std::wstring::npos) return false;
  size_t b = text.find(L'$', a + 1);
  if (b == std::wstring::npos) return false;
  *name = text.substr(a + 1, b - a - 1);
  return true;
}

std::wstring ReplacePlaceholder(const std::wstring& text, const std::wstring& name,
                                const std::wstring& value) {
  const std::wstring key = L"$" + name + L"$";
  std::wstring out;
  size_t pos = 0;
  // The search resumes after each match in the source text, so a value containing the key is not
  // expanded again.
  for (size_t hit; (hit = text.find(key, pos)) != std::wstring::npos; pos = hit + key.size())
    out += text.substr(pos, hit - pos) + value;
  return out + text.substr(pos);
}

int ProgressElapse(uint64_t payload_bytes) {
  return int(double(payload_bytes) * 0.000309651279221807 / 100);
}

// With maximum 100, 98 stays 98: ticks alone never complete the run. The worker's done message
// sets the maximum, and the next OnTimer tick then calls CompleteInstall.
int ProgressStep(int value, int maximum) { return value + 2 < maximum ? value + 2 : value; }

std::wstring ProgressLabel(int value) {
  return UiText("progress.label", kProgressText, {{"percent", std::to_wstring(value)}});
}

// StartInstallRun resets the tag to 0, so the rotation shows 1, 2, then 0.
int NextBackgroundIndex(int tag) { return (tag + 1) % 3; }

std::wstring BackgroundImage(int index) {
  wchar_t buf[64];
  std::swprintf(buf, 64, L"Image/InstallBk%d.png", index);
  return buf;
}

}  // namespace zin
