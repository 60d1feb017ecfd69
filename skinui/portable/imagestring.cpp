/*
 * Splits an image attribute into a name and key/value pairs, then resolves them for one DPI scale
 * into the entry to load and its rectangles. ParseImageString output feeds ChooseImage, which
 * tries the language folder first and the "@S" name second, and scales rectangles depending on
 * which name won. For SVG the "@S" name need not exist as an entry; SvgNameAndFactor later turns
 * it back into the plain name and a factor. The functions share no state, and what the package
 * holds is learned solely through the exists callback.
 */
#include "imagestring.h"

#include <cstdlib>

namespace skinui {
namespace {

std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string Number(int v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// The product is formed in 64 bits so it cannot overflow. 7 at 150 gives 1050, plus 50, divided by
// 100: 11; -7 gives -11.
int ScaleInt(int v, int scale) {
  long long p = (long long)v * scale;
  long long q = p >= 0 ? (p + 50) / 100 : -((-p + 50) / 100);
  return int(q);
}

// Scaling the width, not the right edge, keeps equal-sized rectangles equal wherever they lie.
// Left 1, right 2 at 150 become 2 and 4; scaling the right edge itself would give 3.
IRect ScaleRect(const IRect& r, int scale) {
  IRect o;
  o.left = ScaleInt(r.left, scale);
  o.top = ScaleInt(r.top, scale);
  o.right = o.left + ScaleInt(r.right - r.left, scale);
  o.bottom = o.top + ScaleInt(r.bottom - r.top, scale);
  return o;
}

// Numbers left out at the end stay 0, so "5,3" gives 5,3,0,0. Text without a leading number fails
// and leaves *out untouched.
bool ParseRect(const std::u16string& text, IRect* out) {
  int v[4] = {0, 0, 0, 0};
  size_t i = 0;
  int n = 0;
  while (n < 4) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) neg = text[i++] == u'-';
    size_t start = i;
    long long x = 0;
    // The bound stops a number after seven significant digits, so it fits an int; a further digit
    // then ends the parse.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && x < 1000000)
      x = x * 10 + (text[i++] - u'0');
    if (i == start) break;
    v[n++] = int(neg ? -x : x);
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && text[i] == u',') ++i;
    else break;
  }
  if (n == 0) return false;
  *out = IRect{v[0], v[1], v[2], v[3]};
  return true;
}

ImageString ParseImageString(const std::u16string& text) {
  ImageString r;
  if (text.find(u'=') == std::u16string::npos) {
    size_t a = 0, b = text.size();
    while (a < b && IsBlank(text[a])) ++a;
    while (b > a && IsBlank(text[b - 1])) --b;
    r.name = text.substr(a, b - a);
    return r;
  }
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t k = i;
    while (i < text.size() && text[i] != u'=' && !IsBlank(text[i])) ++i;
    std::u16string key = Lower(text.substr(k, i - k));
    while (i < text.size() && IsBlank(text[i])) ++i;
    // A word without "=" is dropped and parsing resumes at the next word.
    if (i >= text.size() || text[i] != u'=') {
      if (key.empty()) break;
      continue;
    }
    ++i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::u16string value;
    // A quoted value may hold blanks; when the closing quote is absent it runs to the end of the
    // text.
    if (i < text.size() && (text[i] == u'\'' || text[i] == u'"')) {
      char16_t q = text[i++];
      size_t v = i;
      while (i < text.size() && text[i] != q) ++i;
      value = text.substr(v, i - v);
      if (i < text.size()) ++i;
    } else {
      size_t v = i;
      while (i < text.size() && !IsBlank(text[i])) ++i;
      value = text.substr(v, i - v);
    }
    // Of several file or res keys the last one wins.
    if (key == u"file" || key == u"res") r.name = value;
    else if (!key.empty()) r.keys.emplace_back(key, value);
  }
  return r;
}

bool HasSvgExtension(const std::u16string& name) {
  return Lower(name).find(u".svg") != std::u16string::npos;
}

std::u16string LanguageVariantName(const std::u16string& name, const std::u16string& language) {
  size_t slash = name.rfind(u'/');
  // A name without a folder gets the language as its first folder: "X.png" becomes "en-US/X.png".
  size_t at = slash == std::u16string::npos ? 0 : slash + 1;
  return name.substr(0, at) + language + u"/" + name.substr(at);
}

ImageChoice ChooseImage(const ImageString& s, int scale,
                        const std::function<bool(const std::u16string&)>& exists,
                        const std::u16string& language) {
  ImageChoice c;
  c.name = s.name;
  if (!language.empty() && !s.name.empty() && exists) {
    std::u16string own = LanguageVariantName(s.name, language);
    if (exists(own)) c.name = own;
  }
  if (scale != 100) {
    const std::u16string base = c.name;
    size_t dot = base.find(u'.');
    if (dot != std::u16string::npos) {
      std::u16string variant = base.substr(0, dot) + u"@" + Number(scale) + base.substr(dot);
      // SVG takes the "@S" name unasked, since it is rendered from the plain file at that factor;
      // a bitmap needs a real entry.
      if (HasSvgExtension(base) || (exists && exists(variant))) {
        c.name = variant;
        c.variant = true;
      }
    }
  }
  const std::u16string dest_s = u"dest" + Number(scale), source_s = u"source" + Number(scale);
  // Keys are applied in order, so a later dest or dest150 replaces an earlier one.
  for (const auto& kv : s.keys) {
    const std::u16string& k = kv.first;
    IRect r;
    if (k == u"xtiled") c.xtiled = kv.second == u"true";
    if (k == u"ytiled") c.ytiled = kv.second == u"true";
    if (!ParseRect(kv.second, &r)) continue;
    if (k == u"dest") {
      // dest is written for scale 100 and is scaled whichever picture was chosen.
      c.dest = scale == 100 ? r : ScaleRect(r, scale);
      c.has_dest = true;
    } else if (k == u"source" || k == u"corner") {
      // source and corner count picture pixels, so they grow only with an "@S" picture. At 150,
      // 0,0,14,14 becomes 0,0,21,21 there and stays as written for the plain picture.
      IRect v = (scale != 100 && c.variant) ? ScaleRect(r, scale) : r;
      if (k == u"source") c.source = v, c.has_source = true;
      else c.corner = v, c.has_corner = true;
    } else if (scale != 100 && k == dest_s) {
      // A rectangle written for this very scale is used as it stands.
      c.dest = r, c.has_dest = true;
    } else if (scale != 100 && k == source_s) {
      c.source = r, c.has_source = true;
    }
  }
  return c;
}

std::pair<std::u16string, double> SvgNameAndFactor(const std::u16string& name) {
  size_t at = name.find(u'@');
  if (at == std::u16string::npos) return {name, 1.0};
  size_t dot = name.find(u'.', at);
  size_t end = dot == std::u16string::npos ? name.size() : dot;
  int digits = 0;
  size_t i = at + 1;
  for (; i < end && name[i] >= u'0' && name[i] <= u'9'; ++i)
    if (digits < 100000) digits = digits * 10 + (name[i] - u'0');  // beyond any usable factor
  // An "@" not followed by a digit belongs to the name, which is returned whole with factor 1.
  if (i == at + 1) return {name, 1.0};
  std::u16string plain = name.substr(0, at) + name.substr(i);
  return {plain, digits / 100.0};
}

}  // namespace skinui
