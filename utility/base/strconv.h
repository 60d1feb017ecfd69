// Conversions between UTF-8, the ANSI code pages and UTF-16, and between
// the two UTF-16 string types.
#pragma once
#include <string>
#include <windows.h>

namespace zin {

std::wstring MultiToWide(const char* s, size_t n, UINT cp);
std::string WideToMulti(const wchar_t* s, size_t n, UINT cp);

inline std::wstring Utf8ToWide(const std::string& s) { return MultiToWide(s.data(), s.size(), CP_UTF8); }
inline std::wstring Utf8ToWide(const char* s) { return s ? MultiToWide(s, strlen(s), CP_UTF8) : std::wstring(); }
inline std::string WideToUtf8(const std::wstring& s) { return WideToMulti(s.data(), s.size(), CP_UTF8); }
inline std::string WideToUtf8(const wchar_t* s) { return s ? WideToMulti(s, wcslen(s), CP_UTF8) : std::string(); }
// The calling thread's ANSI code page.
inline std::string WideToAnsi(const std::wstring& s) { return WideToMulti(s.data(), s.size(), CP_THREAD_ACP); }
inline std::wstring AnsiToWide(const std::string& s) { return MultiToWide(s.data(), s.size(), CP_THREAD_ACP); }

// The same UTF-16 units as char16_t (the portable code) and as wchar_t (Win32).
inline std::u16string U16(const std::wstring& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.data()), s.size());
}
inline std::wstring W(const std::u16string& s) {
  return std::wstring(reinterpret_cast<const wchar_t*>(s.data()), s.size());
}

}  // namespace zin
