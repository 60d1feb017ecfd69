#include "sealcheck.h"

#include <algorithm>

namespace zin {

const uint8_t kSealMagic[16] = {'Z', 'i', 'n', 'S', 'e', 'a', 'l', 0,
                                0x5a, 0x3c, 0x91, 0xe7, 0x08, 0x6b, 0xd2, 0x4f};

namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool ParsePeLayout(const uint8_t* head, size_t head_size, uint64_t file_size, PeLayout* out,
                   std::string* why) {
  *out = PeLayout();
  if (head_size < 64 || head[0] != 'M' || head[1] != 'Z') return Fail(why, "no DOS header");
  const uint32_t pe = Le32(head + 60);
  if (pe < 64 || uint64_t(pe) + 24 > head_size) return Fail(why, "the PE header lies outside the headers");
  if (head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] || head[pe + 3]) return Fail(why, "no PE signature");
  const uint8_t* coff = head + pe + 4;
  if (Le16(coff) != 0x14c) return Fail(why, "not a 32-bit x86 program");
  const uint16_t sections = Le16(coff + 2);
  const uint16_t opt_size = Le16(coff + 16);
  const uint64_t opt = uint64_t(pe) + 24;
  // PE32: the data directories start at 96; the security entry is the fifth.
  if (opt_size < 96 + 5 * 8 || opt + opt_size > head_size) return Fail(why, "optional header cut short");
  if (Le16(head + opt) != 0x10b) return Fail(why, "not a PE32 optional header");
  const uint32_t dirs = Le32(head + opt + 92);
  if (dirs < 5) return Fail(why, "no security directory entry");
  out->checksum_offset = opt + 64;
  out->security_entry_offset = opt + 96 + 4 * 8;
  out->security_offset = Le32(head + out->security_entry_offset);
  out->security_size = Le32(head + out->security_entry_offset + 4);
  const uint64_t table = opt + opt_size;
  if (sections == 0 || sections > 96 || table + uint64_t(sections) * 40 > head_size)
    return Fail(why, "section table cut short");
  const uint32_t headers_size = Le32(head + opt + 60);
  out->raw_end = std::max<uint64_t>(headers_size, table + uint64_t(sections) * 40);
  if (out->raw_end > file_size) return Fail(why, "headers longer than the file");
  for (uint16_t i = 0; i < sections; ++i) {
    const uint8_t* s = head + table + uint64_t(i) * 40;
    PeLayout::Section sec;
    sec.virtual_size = Le32(s + 8);
    sec.rva = Le32(s + 12);
    sec.raw_size = Le32(s + 16);
    sec.raw_offset = Le32(s + 20);
    if (sec.raw_size) {
      const uint64_t end = uint64_t(sec.raw_offset) + sec.raw_size;
      if (end > file_size)
        return Fail(why, "section " + std::to_string(i + 1) + " ends at byte " + std::to_string(end) +
                             ", past the file's end (" + std::to_string(file_size) + ")");
      out->raw_end = std::max(out->raw_end, end);
    }
    out->sections.push_back(sec);
  }
  return true;
}

bool FileOffsetOfRva(const PeLayout& layout, uint32_t rva, uint64_t* offset) {
  for (const PeLayout::Section& s : layout.sections) {
    if (rva >= s.rva && rva - s.rva < s.raw_size) {
      *offset = uint64_t(s.raw_offset) + (rva - s.rva);
      return true;
    }
  }
  return false;
}

SealFields ReadSealFields(const uint8_t* block) {
  const uint8_t* f = block + kSealFieldsOffset;
  return SealFields{Le32(f), Le32(f + 4), Le32(f + 8), Le32(f + 12)};
}

SealVerdict JudgeSeal(const SealFields& seal, uint64_t seal_offset, const PeLayout& layout,
                      uint64_t file_size, uint64_t* hashed, std::vector<ByteRange>* zeroed,
                      std::string* why) {
  if (!seal.state && !seal.length && !seal.crc && !seal.spare) return SealVerdict::kUnsealed;
  auto damaged = [&](const std::string& text) {
    if (why) *why = text;
    return SealVerdict::kDamaged;
  };
  if (seal.state != 1 || seal.spare != 0) return damaged("the seal itself is damaged");
  const uint64_t sealed = seal.length;
  if (file_size < sealed)
    return damaged("shorter than when it was sealed (" + std::to_string(file_size) + " of " +
                   std::to_string(sealed) + " bytes)");
  if (sealed < layout.raw_end || seal_offset + kSealBlockSize > sealed)
    return damaged("the sealed length (" + std::to_string(sealed) + " bytes) does not hold its own sections");
  if (file_size > sealed) {
    // Only a certificate table, where signing puts it: after padding the
    // sealed file to 8 bytes, up to the file's end.
    const uint64_t at = layout.security_offset, size = layout.security_size;
    if (!at || !size) return damaged(std::to_string(file_size - sealed) + " bytes after the sealed end");
    if (at < sealed || at > ((sealed + 7) & ~uint64_t(7)) || at + size != file_size)
      return damaged("data after the sealed end that is not a signature");
  }
  *hashed = sealed;
  zeroed->clear();
  zeroed->push_back({layout.checksum_offset, 4});
  zeroed->push_back({layout.security_entry_offset, 8});
  zeroed->push_back({seal_offset + kSealFieldsOffset, kSealFieldsSize});
  std::sort(zeroed->begin(), zeroed->end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  return SealVerdict::kCheckCrc;
}

void ZeroSealedOutRanges(uint8_t* block, size_t n, uint64_t block_offset, const std::vector<ByteRange>& zeroed) {
  const uint64_t block_end = block_offset + n;
  for (const ByteRange& r : zeroed) {
    const uint64_t begin = std::max(block_offset, r.offset);
    const uint64_t end = std::min(block_end, r.offset + r.size);
    if (begin < end) std::fill(block + (begin - block_offset), block + (end - block_offset), uint8_t(0));
  }
}

}  // namespace zin
