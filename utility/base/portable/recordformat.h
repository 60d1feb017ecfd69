// printf-style formatting of UTF-16 record texts into a fixed buffer.
// Portable: no Win32 calls, so it builds natively for tests and fuzzing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace zin {

struct RecordArg {
  enum Kind { kStr, kInt, kUInt, kPtr } kind;
  union {
    const char16_t* s;
    int64_t i;
    uint64_t u;
    const void* p;
  };
  RecordArg(const char16_t* v) : kind(kStr), s(v) {}
  RecordArg(const std::u16string& v) : kind(kStr), s(v.c_str()) {}
#if defined(_WIN32)
  RecordArg(const wchar_t* v) : kind(kStr), s(reinterpret_cast<const char16_t*>(v)) {}
  RecordArg(const std::wstring& v) : kind(kStr), s(reinterpret_cast<const char16_t*>(v.c_str())) {}
#endif
  RecordArg(int v) : kind(kInt), i(v) {}
  RecordArg(long v) : kind(kInt), i(v) {}
  RecordArg(long long v) : kind(kInt), i(v) {}
  RecordArg(unsigned v) : kind(kUInt), u(v) {}
  RecordArg(unsigned long v) : kind(kUInt), u(v) {}
  RecordArg(unsigned long long v) : kind(kUInt), u(v) {}
  RecordArg(const void* v) : kind(kPtr), p(v) {}
};

// Formats fmt with args into out (capacity cap units including the terminating
// zero). Supports %s %d %i %u %x %X %c %p %% with the flags '-', '0', '#', a
// width and the length letters l, h, ll (ignored). Output that does not fit is
// cut. Returns the number of units written, without the terminator.
size_t FormatRecord(char16_t* out, size_t cap, const char16_t* fmt,
                    std::initializer_list<RecordArg> args);

std::u16string FormatRecordString(const char16_t* fmt, std::initializer_list<RecordArg> args);

}  // namespace zin
