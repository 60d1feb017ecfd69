/*
 * Formats UTF-16 text into a buffer of fixed size. FormatRecord walks the format, reads flags,
 * width and length letters, and takes one tagged argument for each known conversion except "%%"; a
 * missing argument gets a fallback instead of a read past the list. All output goes through Out,
 * which drops what does not fit, and FormatRecordString wraps the same path with its own buffer.
 */
#include "recordformat.h"

namespace zin {
namespace {

class Out {
 public:
  Out(char16_t* buf, size_t cap) : buf_(buf), cap_(cap) {}
  void Put(char16_t c) {
    // One unit stays free for the terminator: a capacity of 4 stores at most 3 units. With
    // capacity 0 the buffer is not touched.
    if (cap_ && n_ + 1 < cap_) buf_[n_++] = c;
  }
  void Finish() {
    if (cap_) buf_[n_] = 0;
  }
  size_t size() const { return n_; }

 private:
  char16_t* buf_;
  size_t cap_;
  size_t n_ = 0;
};

// Padding on the right is made of spaces whatever pad is, since zeros there would change a number.
// A negative width, which callers can reach by subtracting a sign or prefix, means no padding.
void PutPadded(Out& o, const char16_t* s, size_t len, int width, bool left, char16_t pad) {
  size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  if (!left) for (size_t k = len; k < w; ++k) o.Put(pad);
  for (size_t k = 0; k < len; ++k) o.Put(s[k]);
  if (left) for (size_t k = len; k < w; ++k) o.Put(u' ');
}

size_t Digits(char16_t* tmp, uint64_t v, unsigned base, bool upper) {
  const char* dig = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  size_t n = 0;
  // The body runs at least once so that 0 yields one digit. Digits come out lowest first and are
  // reversed below.
  do {
    tmp[n++] = static_cast<char16_t>(dig[v % base]);
    v /= base;
  } while (v);
  for (size_t a = 0, b = n - 1; a < b; ++a, --b) {
    char16_t t = tmp[a]; tmp[a] = tmp[b]; tmp[b] = t;
  }
  return n;
}

}  // namespace

size_t FormatRecord(char16_t* out, size_t cap, const char16_t* fmt,
                    std::initializer_list<RecordArg> args) {
  Out o(out, cap);
  const RecordArg* next = args.begin();
  auto take = [&]() -> const RecordArg* { return next != args.end() ? next++ : nullptr; };
  for (const char16_t* f = fmt ? fmt : u""; *f; ++f) {
    if (*f != u'%') { o.Put(*f); continue; }
    const char16_t* start = f++;
    bool left = false, zero = false, alt = false;
    for (;; ++f) {
      if (*f == u'-') left = true;
      else if (*f == u'0') zero = true;
      else if (*f == u'#') alt = true;
      else break;
    }
    int width = 0;
    // Capping at every digit keeps a long run of digits from overflowing int.
    while (*f >= u'0' && *f <= u'9') { width = width * 10 + (*f - u'0'); if (width > 4096) width = 4096; ++f; }
    while (*f == u'l' || *f == u'h' || *f == u'z' || *f == u'I') ++f;
    // The length letters were skipped because each argument carries its own kind and is stored in
    // 64 bits.
    char16_t conv = *f;
    if (conv == 0) {  // dangling '%': print what was there
      for (const char16_t* p = start; p < f; ++p) o.Put(*p);
      break;
    }
    char16_t tmp[72];
    switch (conv) {
      case u'%': o.Put(u'%'); break;
      case u's': {
        const RecordArg* a = take();
        const char16_t* s = (a && a->kind == RecordArg::kStr && a->s) ? a->s : u"(null)";
        size_t len = 0;
        while (s[len]) ++len;
        PutPadded(o, s, len, width, left, u' ');
        break;
      }
      case u'c': {
        const RecordArg* a = take();
        char16_t c = a ? static_cast<char16_t>(a->kind == RecordArg::kInt ? a->i : a->u) : u'?';
        PutPadded(o, &c, 1, width, left, u' ');
        break;
      }
      case u'd': case u'i': {
        const RecordArg* a = take();
        // An unsigned argument is read as a signed 32-bit number, so 0xFFFFFFFF prints as -1; a
        // signed one keeps its 64 bits.
        int64_t v = !a ? 0 : a->kind == RecordArg::kInt ? a->i
                   : a->kind == RecordArg::kUInt ? static_cast<int32_t>(a->u) : 0;
        size_t n = 0;
        // Adding 1 before negating avoids overflow for the smallest 64-bit value.
        uint64_t mag = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
        if (v < 0) tmp[n++] = u'-';
        n += Digits(tmp + n, mag, 10, false);
        // The sign goes before the zeros: %05d with -42 gives "-0042".
        if (zero && !left && v < 0) {
          o.Put(u'-');
          PutPadded(o, tmp + 1, n - 1, width - 1, false, u'0');
        } else {
          PutPadded(o, tmp, n, width, left, zero && !left ? u'0' : u' ');
        }
        break;
      }
      case u'u': case u'x': case u'X': case u'p': {
        const RecordArg* a = take();
        uint64_t v = 0;
        if (a) {
          // A signed argument is cut to its low 32 bits, so -1 prints as ffffffff under %x and not
          // as sixteen digits.
          if (a->kind == RecordArg::kUInt) v = a->u;
          else if (a->kind == RecordArg::kInt) v = static_cast<uint32_t>(a->i);
          else if (a->kind == RecordArg::kPtr) v = reinterpret_cast<uintptr_t>(a->p);
        }
        size_t n = 0;
        bool hex = conv != u'u';
        bool upper = conv == u'X' || conv == u'p';
        // Pointers are upper-case and zero-filled to at least 8 digits unless a width is given.
        if (conv == u'p') { width = width ? width : 8; zero = true; }
        // Zero gets no prefix. Otherwise the prefix counts towards the width and precedes the
        // zeros: %#06x with 255 gives "0x00ff".
        if (alt && hex && v != 0) { tmp[n++] = u'0'; tmp[n++] = upper ? u'X' : u'x'; }
        size_t prefix = n;
        n += Digits(tmp + n, v, hex ? 16 : 10, upper);
        if (zero && !left && prefix) {
          o.Put(tmp[0]); o.Put(tmp[1]);
          PutPadded(o, tmp + 2, n - 2, width - 2, false, u'0');
        } else {
          PutPadded(o, tmp, n, width, left, zero && !left ? u'0' : u' ');
        }
        break;
      }
      // No argument is taken here, so the conversions after it keep theirs.
      default:  // unknown conversion: copy it as written
        for (const char16_t* p = start; p <= f; ++p) o.Put(*p);
        break;
    }
  }
  o.Finish();
  return o.size();
}

std::u16string FormatRecordString(const char16_t* fmt, std::initializer_list<RecordArg> args) {
  // The result is cut at 8191 units, as one is kept for the terminator.
  std::u16string s(8192, u'\0');
  size_t n = FormatRecord(&s[0], s.size(), fmt, args);
  s.resize(n);
  return s;
}

}  // namespace zin
