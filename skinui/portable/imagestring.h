// Image attribute strings ("file='a.png' source='0,0,14,14' dest='...'" or a
// bare name) and the rule that picks an image and its rectangles for a DPI
// scale. Pure logic on UTF-16 text.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace skinui {

struct IRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const IRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// MulDiv(v, s, 100) with the platform's rounding (half away from zero).
int ScaleInt(int v, int scale);
// Scales left, top, width and height, then right = left + width, bottom = top + height.
IRect ScaleRect(const IRect& r, int scale);

struct ImageString {
  std::u16string name;
  std::vector<std::pair<std::u16string, std::u16string>> keys;  // in order, "file"/"res" excluded
};

// Parses an image attribute; a text without "=" is a bare file name.
ImageString ParseImageString(const std::u16string& text);
bool ParseRect(const std::u16string& text, IRect* out);

// The image string resolved for a scale.
struct ImageChoice {
  std::u16string name;      // entry to load (may carry "@S" before the first ".")
  bool variant = false;     // the "@S" name was taken
  bool has_source = false, has_dest = false, has_corner = false;
  IRect source, dest, corner;
  bool xtiled = false, ytiled = false;
  bool operator==(const ImageChoice& o) const {
    return name == o.name && variant == o.variant && has_source == o.has_source &&
           has_dest == o.has_dest && has_corner == o.has_corner && source == o.source &&
           dest == o.dest && corner == o.corner;
  }
};

// exists(name): whether the package (or folder) has that entry. With a
// language tag, a picture of that language ("Image/en-US/X.png" for
// "Image/X.png") takes the plain name's place when the package has it; the
// DPI variant is then looked for beside it.
ImageChoice ChooseImage(const ImageString& s, int scale,
                        const std::function<bool(const std::u16string&)>& exists,
                        const std::u16string& language = std::u16string());

// The name of a picture's language variant: "Image/X.png" -> "Image/en-US/X.png".
std::u16string LanguageVariantName(const std::u16string& name, const std::u16string& language);

// Name "Image/X@150.svg" -> ("Image/X.svg", 1.5); without "@" the factor is 1.
std::pair<std::u16string, double> SvgNameAndFactor(const std::u16string& name);
bool HasSvgExtension(const std::u16string& name);

}  // namespace skinui
