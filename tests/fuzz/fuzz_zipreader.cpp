// ZIP reader over an in-memory package: every entry's data lies inside the
// buffer, a read gives exactly the stated size with a matching checksum, and
// every listed name is found again.
#include <zlib.h>

#include <vector>

#include "fuzzcommon.h"
#include "portable/zipreader.h"

FUZZ_SANITIZER_DEFAULTS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A private copy of exactly the input's size, so that ASan sees any read past it.
  std::vector<uint8_t> bytes(data, data + size);
  skinui::ZipReader zip;
  skinui::ZipError rc = zip.Open(bytes.empty() ? nullptr : bytes.data(), bytes.size());
  FUZZ_CHECK(zip.is_open() == (rc == skinui::ZipError::kOk));
  FUZZ_CHECK(skinui::ZipErrorText(rc)[0] != '?');
  if (rc != skinui::ZipError::kOk) {
    FUZZ_CHECK(zip.entries().empty());
    return 0;
  }
  std::vector<uint8_t> out;
  size_t n = 0;
  for (const skinui::ZipEntry& e : zip.entries()) {
    const skinui::ZipEntry* found = zip.Find(e.name);
    FUZZ_CHECK(found != nullptr);
    if (++n > 32) continue;  // the rest only listed
    skinui::ZipError r = zip.Read(e, &out);
    if (r == skinui::ZipError::kOk) {
      FUZZ_CHECK(out.size() == e.size);
      FUZZ_CHECK(e.size <= skinui::ZipReader::kMaxEntrySize);
      FUZZ_CHECK(uint64_t(e.local_offset) + 30 <= size);
      uint64_t start = uint64_t(e.local_offset) + 30 + (bytes[e.local_offset + 26] | bytes[e.local_offset + 27] << 8) +
                       (bytes[e.local_offset + 28] | bytes[e.local_offset + 29] << 8);
      FUZZ_CHECK(start + e.packed_size <= size);
      if (e.method == 0) FUZZ_CHECK(e.size <= size);
      FUZZ_CHECK(crc32(0L, out.data(), uInt(out.size())) == e.crc);
    } else {
      FUZZ_CHECK(out.empty());
      FUZZ_CHECK(skinui::ZipErrorText(r)[0] != '?');
    }
  }
  // Lookups by name: a directory or a missing name is not a file.
  if (!zip.entries().empty()) {
    const std::string& name = zip.entries().front().name;
    skinui::ZipError r = zip.ReadFile(name, &out);
    if (zip.Find(name)->is_dir()) FUZZ_CHECK(r == skinui::ZipError::kNotFound);
  }
  FUZZ_CHECK(zip.ReadFile("\x01no such entry\x02", &out) == skinui::ZipError::kNotFound || zip.Find("\x01no such entry\x02"));
  zip.Close();
  FUZZ_CHECK(!zip.is_open() && zip.entries().empty());
  return 0;
}
