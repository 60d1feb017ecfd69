/*
 * Lists the entries of a ZIP archive in memory and unpacks them one at a time. Open finds the end
 * record, walks the central directory and keeps a copy of each entry's fields, while the packed
 * bytes stay in the caller's buffer. ReadFile looks a name up with Find and passes the entry to
 * Read, which goes through the local header to the data, unpacks it and checks its CRC. Offsets
 * and lengths from the archive are tested against the buffer before they are followed. Entry
 * pointers from Find last until the next Open or Close.
 */
#include "zipreader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace skinui {
namespace {

// Reads little-endian values byte by byte, so neither alignment nor the host's byte order matters.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
  // signed int.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint32_t kEndSig = 0x06054b50, kCentralSig = 0x02014b50, kLocalSig = 0x04034b50;

// Brings names to one form for comparison: "\skin\a.png" becomes "skin/a.png".
std::string Normalise(const std::string& s) {
  std::string r = s;
  std::replace(r.begin(), r.end(), '\\', '/');
  while (!r.empty() && r[0] == '/') r.erase(0, 1);
  return r;
}

// Folds only A to Z, so other bytes must match exactly and the locale has no influence.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const char* ZipErrorText(ZipError e) {
  switch (e) {
    case ZipError::kOk: return "ok";
    case ZipError::kNotZip: return "not a ZIP archive";
    case ZipError::kTruncated: return "truncated archive";
    case ZipError::kNotFound: return "entry not found";
    case ZipError::kEncrypted: return "entry is encrypted";
    case ZipError::kMethod: return "unsupported compression method";
    case ZipError::kDamaged: return "damaged entry";
    case ZipError::kTooLarge: return "entry too large";
  }
  return "?";
}

void ZipReader::Close() {
  data_ = nullptr;
  size_ = 0;
  entries_.clear();
}

ZipError ZipReader::Open(const uint8_t* data, size_t size) {
  // Closing first means that a failed Open leaves the reader closed, not on the previous archive.
  Close();
  if (!data || size < 22) return ZipError::kNotZip;
  // The end record is in the last 22 + 65535 bytes; search backwards.
  size_t lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;
  size_t end = SIZE_MAX;
  // The decrement happens in the test, so the first position tried is size - 22 and the last is
  // lowest. For 100 bytes that is 78 down to 0.
  for (size_t p = size - 22 + 1; p-- > lowest;) {
    // The comment length must fit in the data too, which passes over a chance signature whose
    // length field would run past the end.
    if (U32(data + p) == kEndSig && p + 22 + U16(data + p + 20) <= size) {
      end = p;
      break;
    }
  }
  if (end == SIZE_MAX) return ZipError::kNotZip;
  const uint8_t* e = data + end;
  uint32_t count = U16(e + 10);
  uint32_t dir_size = U32(e + 12), dir_offset = U32(e + 16);
  // Added in 64 bits, since two 32-bit values could wrap around and pass the test. The directory
  // must end at or before the end record.
  if (uint64_t(dir_offset) + dir_size > end) return ZipError::kTruncated;
  std::vector<ZipEntry> list;
  size_t p = dir_offset, dir_end = size_t(dir_offset) + dir_size;
  for (uint32_t i = 0; i < count; ++i) {
    // The fixed 46 bytes are checked before any field is read; the name, extra and comment lengths
    // found there are checked again below before the name is copied.
    if (p + 46 > dir_end) return ZipError::kTruncated;
    const uint8_t* c = data + p;
    if (U32(c) != kCentralSig) return ZipError::kTruncated;
    ZipEntry z;
    z.flags = U16(c + 8);
    z.method = U16(c + 10);
    z.crc = U32(c + 16);
    z.packed_size = U32(c + 20);
    z.size = U32(c + 24);
    size_t name_len = U16(c + 28), extra_len = U16(c + 30), comment_len = U16(c + 32);
    z.local_offset = U32(c + 42);
    if (p + 46 + name_len + extra_len + comment_len > dir_end) return ZipError::kTruncated;
    z.name.assign(reinterpret_cast<const char*>(c + 46), name_len);
    list.push_back(std::move(z));
    p += 46 + name_len + extra_len + comment_len;
  }
  // Members are set only after the whole directory has been read, so an error midway leaves no
  // partial list.
  data_ = data;
  size_ = size;
  entries_ = std::move(list);
  return ZipError::kOk;
}

// Two passes let an exact match win even when an entry differing only in case comes earlier. Among
// equal names the first stored one is returned.
const ZipEntry* ZipReader::Find(const std::string& name) const {
  std::string want = Normalise(name);
  // Stored names may use "\" too (archives made by some Windows tools).
  for (const auto& e : entries_)
    if (Normalise(e.name) == want) return &e;
  for (const auto& e : entries_)
    if (EqualNoCase(Normalise(e.name), want)) return &e;
  return nullptr;
}

ZipError ZipReader::Read(const ZipEntry& e, std::vector<uint8_t>* out) const {
  out->clear();
  if (!data_) return ZipError::kNotFound;
  if (e.flags & 1) return ZipError::kEncrypted;
  if (e.method != 0 && e.method != 8) return ZipError::kMethod;
  // Tested before the output is sized, so a huge declared size can't cause a huge allocation.
  if (e.size > kMaxEntrySize) return ZipError::kTooLarge;
  if (uint64_t(e.local_offset) + 30 > size_) return ZipError::kTruncated;
  const uint8_t* l = data_ + e.local_offset;
  if (U32(l) != kLocalSig) return ZipError::kDamaged;
  // The name and extra lengths come from the local header because its extra field may differ in
  // length from the central one. The packed size still comes from the central directory.
  uint64_t start = uint64_t(e.local_offset) + 30 + U16(l + 26) + U16(l + 28);
  if (start + e.packed_size > size_) return ZipError::kTruncated;
  const uint8_t* src = data_ + start;
  if (e.method == 0) {
    if (e.packed_size != e.size) return ZipError::kDamaged;
    out->assign(src, src + e.size);
  } else {
    out->resize(e.size);
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // Negative window bits select raw deflate, which is how ZIP stores it, with no zlib header or
    // checksum. The CRC test below therefore has to catch altered data.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return ZipError::kDamaged;
    zs.next_in = const_cast<Bytef*>(src);
    zs.avail_in = e.packed_size;
    zs.next_out = out->data();
    zs.avail_out = e.size;
    // All input and the full output buffer are present, so one call must reach the end of the
    // stream. Data that is cut short or unpacks to more than e.size ends with another code.
    int rc = inflate(&zs, Z_FINISH);
    // The count is taken before inflateEnd, which runs ahead of the tests so that both outcomes
    // release zlib's state.
    uLong produced = zs.total_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || produced != e.size) {
      out->clear();
      return ZipError::kDamaged;
    }
  }
  // Covers stored and inflated entries alike; on a mismatch the bytes are dropped so the caller
  // doesn't get damaged content.
  if (crc32(0L, out->data(), uInt(out->size())) != e.crc) {
    out->clear();
    return ZipError::kDamaged;
  }
  return ZipError::kOk;
}

ZipError ZipReader::ReadFile(const std::string& name, std::vector<uint8_t>* out) const {
  const ZipEntry* e = Find(name);
  // A directory entry counts as not found. The output is cleared here because Read, which
  // otherwise does it, isn't reached.
  if (!e || e->is_dir()) {
    out->clear();
    return ZipError::kNotFound;
  }
  return Read(*e, out);
}

}  // namespace skinui
