// Reader of a ZIP archive held in memory: central directory, stored and
// deflate entries. Pure logic, no platform calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace skinui {

enum class ZipError {
  kOk,
  kNotZip,      // no end-of-central-directory record
  kTruncated,   // a record or an entry's data lies beyond the end of the data
  kNotFound,    // no entry of that name
  kEncrypted,   // the entry is encrypted
  kMethod,      // compression method other than stored (0) or deflate (8)
  kDamaged,     // inflate failed, sizes or checksum do not match
  kTooLarge,    // the entry would inflate beyond the reader's limit
};

const char* ZipErrorText(ZipError e);

struct ZipEntry {
  std::string name;  // as stored, "/" separators (UTF-8 or code page 437 bytes)
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint32_t packed_size = 0;
  uint32_t size = 0;
  uint32_t local_offset = 0;
  bool is_dir() const { return !name.empty() && name.back() == '/'; }
};

class ZipReader {
 public:
  static constexpr uint32_t kMaxEntrySize = 64u << 20;

  // Reads the central directory; the data must outlive the reader.
  ZipError Open(const uint8_t* data, size_t size);
  void Close();
  bool is_open() const { return data_ != nullptr; }

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // Exact name first, then ASCII case-insensitive; "\" counts as "/".
  const ZipEntry* Find(const std::string& name) const;
  ZipError Read(const ZipEntry& e, std::vector<uint8_t>* out) const;
  ZipError ReadFile(const std::string& name, std::vector<uint8_t>* out) const;

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::vector<ZipEntry> entries_;
};

}  // namespace skinui
