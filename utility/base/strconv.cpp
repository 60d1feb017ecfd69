/*
 * Each conversion calls the system twice, first for the length and then to fill a string of that
 * size. Passing an explicit count keeps embedded zeros and adds no terminator to the result.
 */
#include "strconv.h"

#include <cstring>

namespace zin {

std::wstring MultiToWide(const char* s, size_t n, UINT cp) {
  if (!s || n == 0) return {};
  int len = ::MultiByteToWideChar(cp, 0, s, static_cast<int>(n), nullptr, 0);
  // Null, empty and failed input all give an empty string, so callers cannot tell them apart.
  if (len <= 0) return {};
  std::wstring out(static_cast<size_t>(len), L'\0');
  ::MultiByteToWideChar(cp, 0, s, static_cast<int>(n), &out[0], len);
  return out;
}

std::string WideToMulti(const wchar_t* s, size_t n, UINT cp) {
  if (!s || n == 0) return {};
  int len = ::WideCharToMultiByte(cp, 0, s, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  if (len <= 0) return {};
  std::string out(static_cast<size_t>(len), '\0');
  ::WideCharToMultiByte(cp, 0, s, static_cast<int>(n), &out[0], len, nullptr, nullptr);
  return out;
}

}  // namespace zin
