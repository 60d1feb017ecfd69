// Small helpers shared by the toolkit's sources.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>

#include "portable/imagestring.h"
#include "strconv.h"

namespace skinui {

inline bool Is(LPCWSTR a, LPCWSTR b) { return _wcsicmp(a, b) == 0; }
inline bool ParseBool(LPCWSTR v) { return _wcsicmp(v, L"true") == 0 || wcscmp(v, L"1") == 0; }

using zin::U16;
using zin::W;

inline RECT ParseRectW(LPCWSTR v) {
  IRect r;
  ParseRect(U16(v), &r);
  return RECT{r.left, r.top, r.right, r.bottom};
}

// "#AARRGGBB", "0xAARRGGBB", "#RRGGBB" (opaque).
inline DWORD ParseColor(LPCWSTR v) {
  while (*v == L' ') ++v;
  // The prefix is optional, so bare hex digits parse the same way.
  if (*v == L'#') ++v;
  else if (v[0] == L'0' && (v[1] == L'x' || v[1] == L'X')) v += 2;
  size_t n = wcslen(v);
  DWORD c = wcstoul(v, nullptr, 16);
  // The digit count decides the alpha: "#336699" has six and becomes 0xFF336699, while "#00336699"
  // has eight and keeps its zero alpha. The count runs to the end of the string, so trailing
  // characters count as digits here.
  if (n <= 6) c |= 0xFF000000;
  return c;
}

inline IRect ToIRect(const RECT& r) { return IRect{r.left, r.top, r.right, r.bottom}; }
inline RECT ToRECT(const IRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace skinui
