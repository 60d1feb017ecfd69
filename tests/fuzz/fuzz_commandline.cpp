// Command line: arguments written with QuoteArgument split back unchanged,
// every map entry is found by its key, offsets point into the line, and the
// decimal prefix matches.
#include "fuzzcommon.h"
#include "portable/commandline.h"

FUZZ_SANITIZER_DEFAULTS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string line = fuzz::Text16(data, size);
  const std::vector<zin::CommandArgument> args = zin::SplitCommandLine(line);
  FUZZ_CHECK(args.empty() == line.empty());
  size_t previous = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    FUZZ_CHECK(args[i].begin <= line.size());
    if (i > 0) FUZZ_CHECK(args[i].begin > previous);
    previous = args[i].begin;
  }

  // The arguments (past the program path) written out again split back the same.
  std::u16string rebuilt = u"p.exe";
  for (size_t i = 1; i < args.size(); ++i) rebuilt += u" " + zin::QuoteArgument(args[i].text);
  const std::vector<zin::CommandArgument> again = zin::SplitCommandLine(rebuilt);
  FUZZ_CHECK(again.size() == args.size() || (args.empty() && again.size() == 1));
  for (size_t i = 1; i < args.size(); ++i) FUZZ_CHECK(again[i].text == args[i].text);

  zin::CommandLineMap map(line);
  for (const auto& kv : map.entries()) {
    std::u16string v;
    FUZZ_CHECK(map.Lookup(kv.first, &v) && v == kv.second);
    FUZZ_CHECK(!kv.first.empty() && kv.first[0] != u'/');
    std::u16string longer = kv.first + u"x";
    FUZZ_CHECK(map.Has(longer) == (map.entries().count(longer) != 0));
  }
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
