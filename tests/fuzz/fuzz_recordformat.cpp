// Record formatting into a fixed buffer: never a unit past the capacity, the
// text always terminated, and a cut output is the start of the full one.
#include <vector>

#include "fuzzcommon.h"
#include "portable/recordformat.h"

FUZZ_SANITIZER_DEFAULTS

namespace {

constexpr size_t kGuard = 16;
constexpr char16_t kFill = 0xFDFD;

zin::RecordArg MakeArg(const uint8_t* b, const std::vector<std::u16string>& strings, size_t k) {
  fuzz::Cursor in(b + 1, 8);
  switch (b[0] % 6) {
    case 0: return zin::RecordArg(strings[k].c_str());
    case 1: return zin::RecordArg(static_cast<const char16_t*>(nullptr));
    case 2: return zin::RecordArg(static_cast<int>(in.U32()));
    case 3: return zin::RecordArg(static_cast<long long>(uint64_t(in.U32()) << 32 | in.U32()));
    case 4: return zin::RecordArg(static_cast<unsigned>(in.U32()));
    default: return zin::RecordArg(reinterpret_cast<const void*>(uintptr_t(in.U32())));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Cursor in(data, size);
  const size_t cap = in.U16() % 1100;
  uint8_t args[6][9];  // kind and value of each argument
  for (auto& a : args)
    for (auto& b : a) b = in.U8();
  // The rest: the format, then up to six string arguments, split at zero units.
  std::u16string all = fuzz::Text16(in.rest(), in.left());
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= all.size(); ++i) {
    if (i == all.size() || all[i] == 0) {
      parts.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  while (parts.size() < 7) parts.push_back(u"");
  const std::u16string& fmt = parts[0];
  std::vector<std::u16string> strings(parts.begin() + 1, parts.begin() + 7);
  zin::RecordArg a0 = MakeArg(args[0], strings, 0), a1 = MakeArg(args[1], strings, 1),
                 a2 = MakeArg(args[2], strings, 2), a3 = MakeArg(args[3], strings, 3),
                 a4 = MakeArg(args[4], strings, 4), a5 = MakeArg(args[5], strings, 5);

  std::vector<char16_t> buf(cap + kGuard, kFill);
  size_t n = zin::FormatRecord(buf.data(), cap, fmt.c_str(), {a0, a1, a2, a3, a4, a5});
  for (size_t i = cap; i < buf.size(); ++i) FUZZ_CHECK(buf[i] == kFill);
  if (cap == 0) {
    FUZZ_CHECK(n == 0);
  } else {
    FUZZ_CHECK(n < cap);
    FUZZ_CHECK(buf[n] == 0);
  }
  // The full text (large buffer) begins with what the small buffer kept.
  std::u16string full = zin::FormatRecordString(fmt.c_str(), {a0, a1, a2, a3, a4, a5});
  FUZZ_CHECK(full.size() >= n);
  FUZZ_CHECK(std::u16string(buf.data(), n) == full.substr(0, n));
  if (full.size() + 1 <= cap) FUZZ_CHECK(n == full.size());
  // A format without '%' is copied as it stands.
  if (fmt.find(u'%') == std::u16string::npos && full.size() < 8191) FUZZ_CHECK(full == fmt);
  return 0;
}
