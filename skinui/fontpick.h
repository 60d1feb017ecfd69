// Which installed font family draws a text when the skin names a face.
#pragma once
#include <string>

namespace skinui {

// The family to draw `text` with when the skin asks for `face`: the face
// itself when GDI+ knows it; otherwise the first family GDI+ knows that has a
// glyph for every character of the text, taken from the system's message
// font, the fonts linked to it, then the installed families of the text's
// script. Never empty while the machine has any font GDI+ can use.
std::wstring FontFamilyFor(const std::wstring& face, const std::wstring& text);

// Whether GDI+ can create the family (exact name, as the platform knows it).
bool GdipHasFamily(const std::wstring& family);

// Whether the family has a glyph for every character of the text (control
// characters and surrogate halves are not looked at).
bool FamilyCovers(const std::wstring& family, const std::wstring& text);

}  // namespace skinui
