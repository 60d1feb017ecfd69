// Shared bits of the fuzz targets: reading the input as UTF-16 text, a byte
// cursor, and a check that aborts (a finding) when a property fails.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(cond)                                                        \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                             \
    }                                                                           \
  } while (0)

namespace fuzz {

// Pairs of bytes, little-endian; an odd last byte is dropped.
inline std::u16string Text16(const uint8_t* data, size_t size) {
  std::u16string s(size / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
  return s;
}

// Takes values from the front of the input; zeros once it runs out.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t U8() { return n_ ? (--n_, *p_++) : 0; }
  uint16_t U16() { uint16_t a = U8(); return uint16_t(a | (U8() << 8)); }
  uint32_t U32() { uint32_t a = U16(); return a | (uint32_t(U16()) << 16); }
  int Int(int lo, int hi) {  // in [lo, hi]
    uint64_t span = uint64_t(int64_t(hi) - lo) + 1;
    return int(int64_t(lo) + int64_t(U32() % span));
  }
  bool Bool() { return U8() & 1; }
  const uint8_t* rest() const { return p_; }
  size_t left() const { return n_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

}  // namespace fuzz

// Defaults for the sanitizers, so that a bare run of a target behaves as the
// test does: an allocation beyond 512 MiB fails as it would in the 32-bit
// program instead of being reported.
#define FUZZ_SANITIZER_DEFAULTS                                                         \
  extern "C" const char* __asan_default_options() {                                     \
    return "allocator_may_return_null=1:max_allocation_size_mb=512:detect_stack_use_after_return=1"; \
  }                                                                                     \
  extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
