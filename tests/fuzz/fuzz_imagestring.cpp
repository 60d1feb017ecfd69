// Image attribute strings and the DPI rule that picks the image and its
// rectangles for a scale.
#include <set>

#include "fuzzcommon.h"
#include "portable/imagestring.h"

// Turns the input into a scale, a flag and a UTF-16 text, then runs the text through image string
// parsing, image choice, rectangle scaling and SVG name splitting. The parsed string feeds the
// choice, whose existence callback records each name asked for. Results are compared with
// arithmetic and names rebuilt here, and a mismatch aborts.
FUZZ_SANITIZER_DEFAULTS

namespace {

// The product is 64-bit because ten million times a scale of 1000 overflows int. At 150, 5 gives
// (750 + 50) / 100 = 8 and -5 gives -8.
int RefScale(int v, int s) {  // MulDiv(v, s, 100), halves away from zero
  long long p = (long long)v * s;
  long long q = p >= 0 ? (p + 50) / 100 : -((-p + 50) / 100);
  return int(q);
}

std::u16string Digits(int v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Cursor in(data, size);
  const uint8_t pick = in.U8();
  static const int kScales[] = {100, 125, 150, 175, 200, 75, 300};
  const int scale = pick & 0x80 ? in.Int(1, 1000) : kScales[pick % 7];
  const bool with_variant = in.Bool();
  const std::u16string text = fuzz::Text16(in.rest(), in.left());

  skinui::ImageString s = skinui::ParseImageString(text);
  for (const auto& kv : s.keys) {
    FUZZ_CHECK(!kv.first.empty());
    FUZZ_CHECK(kv.first != u"file" && kv.first != u"res");
    for (char16_t c : kv.first) FUZZ_CHECK(!(c >= u'A' && c <= u'Z') && c != u'=' && c != u' ');
  }
  if (text.find(u'=') == std::u16string::npos) FUZZ_CHECK(s.keys.empty());

  std::set<std::u16string> asked;
  auto exists = [&](const std::u16string& n) {
    asked.insert(n);
    return with_variant;
  };
  skinui::ImageChoice c = skinui::ChooseImage(s, scale, exists);
  if (scale == 100) {
    FUZZ_CHECK(asked.empty());  // no "@" name is looked up at 100 %
    FUZZ_CHECK(c.name == s.name && !c.variant);
  }
  size_t dot = s.name.find(u'.');
  if (c.variant) {
    FUZZ_CHECK(scale != 100 && dot != std::u16string::npos);
    FUZZ_CHECK(c.name == s.name.substr(0, dot) + u"@" + Digits(scale) + s.name.substr(dot));
    // An SVG name may be chosen without asking whether it exists.
    FUZZ_CHECK(skinui::HasSvgExtension(s.name) || asked.count(c.name));
  } else {
    FUZZ_CHECK(c.name == s.name);
  }
  // The last "dest" at 100 % is as written; elsewhere scaled.
  for (auto it = s.keys.rbegin(); it != s.keys.rend(); ++it) {
    skinui::IRect r;
    // Keys may repeat, so the search runs backwards and passes over a dest that does not parse.
    if (it->first != u"dest" || !skinui::ParseRect(it->second, &r)) continue;
    if (scale == 100) FUZZ_CHECK(c.has_dest && c.dest == r);
    break;
  }
  if (c.has_dest && scale != 100) {
    // Rectangles keep their scaled size whatever the key was.
    FUZZ_CHECK(c.dest.right - c.dest.left == c.dest.width());
  }

  skinui::IRect r;
  if (skinui::ParseRect(text, &r)) {
    for (int v : {r.left, r.top, r.right, r.bottom}) FUZZ_CHECK(v > -10000000 && v < 10000000);
    skinui::IRect sr = skinui::ScaleRect(r, scale);
    FUZZ_CHECK(sr.left == RefScale(r.left, scale) && sr.top == RefScale(r.top, scale));
    // The width is scaled by itself, not taken from scaled edges: left 1, right 2 at 150 gives
    // left 2 and width 2, while the edges alone would give 2 and 3.
    FUZZ_CHECK(sr.width() == RefScale(r.width(), scale));
  }
  auto nf = skinui::SvgNameAndFactor(text);
  FUZZ_CHECK(nf.second >= 0.0);
  if (text.find(u'@') == std::u16string::npos) FUZZ_CHECK(nf.first == text && nf.second == 1.0);
  FUZZ_CHECK(nf.first.size() <= text.size());
  return 0;
}
