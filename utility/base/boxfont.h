// Message boxes whose texts the system's message font cannot draw (Chinese
// texts on a machine set up for another language) are drawn in an installed
// family that has the glyphs.
#pragma once
#include <windows.h>

#include <string>

namespace zin {

// The family to draw `text` in: empty when the system's message font has a
// glyph for every character of it (or no installed family has them all);
// otherwise the first installed family that has them, common CJK families
// first.
std::wstring BoxFontFamily(const std::wstring& text);

// Whether GDI's face `family` exists and has a glyph for every character of
// `text` (control characters and surrogate halves are not looked at).
bool GdiFamilyCovers(const std::wstring& family, const std::wstring& text);

// Whether the system's message font draws every character of `text`.
bool MessageFontCovers(const std::wstring& text);

// MessageBoxW, with the box's texts in BoxFontFamily(text) when that is not
// empty (the box grows to fit them).
int MessageBoxWithGlyphs(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

}  // namespace zin
