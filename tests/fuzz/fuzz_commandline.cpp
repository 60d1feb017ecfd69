// Command-line map: every entry is found by its key, the map survives being
// written out again with quoted values, and the decimal prefix matches.
#include "fuzzcommon.h"
#include "portable/commandline.h"

FUZZ_SANITIZER_DEFAULTS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string line = fuzz::Text16(data, size);
  zin::CommandLineMap map(line);
  std::u16string rebuilt;
  for (const auto& kv : map.entries()) {
    std::u16string v;
    FUZZ_CHECK(map.Lookup(kv.first, &v) && v == kv.second);
    FUZZ_CHECK(map.Has(kv.first));
    FUZZ_CHECK(kv.first.find(u'/') == std::u16string::npos);
    FUZZ_CHECK(kv.first.find(u' ') == std::u16string::npos);
    FUZZ_CHECK(kv.second.find(u'/') == std::u16string::npos);
    rebuilt += u"/" + kv.first + u" \"" + kv.second + u"\"";
    // A key that is one unit longer is a different key.
    std::u16string longer = kv.first + u"x";
    FUZZ_CHECK(map.Has(longer) == (map.entries().count(longer) != 0));
  }
  zin::CommandLineMap again(rebuilt);
  FUZZ_CHECK(again.entries() == map.entries());
  FUZZ_CHECK(!zin::CommandLineMap().Has(u""));

  // Decimal prefix: digits up to the first other unit, modulo 2^32.
  uint32_t want = 0;
  for (char16_t c : line) {
    if (c < u'0' || c > u'9') break;
    want = want * 10u + uint32_t(c - u'0');
  }
  FUZZ_CHECK(zin::ParseDecimalPrefix(line) == want);
  return 0;
}
