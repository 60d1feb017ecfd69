// The installer's seal: the headers it trusts, what the file's length and
// signature allow, and the bytes the checksum leaves out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "portable/sealcheck.h"

namespace {

// Writes in place, low byte first, as PE headers store numbers: Put32(b, 60, 0x80) leaves 80 00 00
// 00 at offset 60. The vector must already reach at + 4.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// The PE signature (4 bytes) and the file header (20) precede the optional header, which takes 224
// bytes here. That puts kOpt at 0x98 and the section table at 0x178.
constexpr size_t kPe = 0x80, kOpt = kPe + 24, kTable = kOpt + 224;

// A 32-bit program's headers with two sections: .text at 0x400 (0x200 bytes)
// and .rdata at 0x600 (0x200 bytes), 0x800 bytes in all.
std::vector<uint8_t> MiniProgram() {
  std::vector<uint8_t> b(0x800, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 60, kPe);
  std::memcpy(&b[kPe], "PE\0\0", 4);
  Put16(b, kPe + 4, 0x14c);
  Put16(b, kPe + 6, 2);
  // Size of the optional header. It has to agree with the 224 in kTable, since a reader finds the
  // section table by adding it to the header's start.
  Put16(b, kPe + 20, 224);
  Put16(b, kOpt, 0x10b);
  Put32(b, kOpt + 60, 0x400);  // SizeOfHeaders
  Put32(b, kOpt + 92, 16);     // data directories
  // Each row starts with the section's address in memory, its size in memory and its offset in the
  // file.
  const uint32_t sec[2][4] = {{0x1000, 0x200, 0x400, 0x200}, {0x2000, 0x180, 0x600, 0x200}};
  for (int i = 0; i < 2; ++i) {
    size_t s = kTable + 40 * i;
    Put32(b, s + 8, sec[i][1]);
    Put32(b, s + 12, sec[i][0]);
    // Size in the file: .rdata uses 0x180 bytes in memory but 0x200 in the file. RvaToFileOffset
    // relies on this difference with address 0x21ff.
    Put32(b, s + 16, sec[i][1] == 0x180 ? 0x200 : sec[i][1]);
    Put32(b, s + 20, sec[i][2]);
  }
  return b;
}

// Each row damages one thing in a good image. Sixty sections would need 0x178 + 60 * 40 = 0xad8
// bytes, more than the 0x800 present. Four data directories end just before the security entry,
// which has index 4. The "cut" row leaves the bytes whole and only claims a file of 0x700, while
// .rdata runs to 0x800.
TEST(Seal, HeadersThatDoNotFitAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    uint64_t file_size;  // 0: the bytes' own size
    bool ok;
  } cases[] = {
      {"whole", [](std::vector<uint8_t>&) {}, 0, true},
      {"no MZ", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, 0, false},
      {"PE offset past the headers", [](std::vector<uint8_t>& b) { Put32(b, 60, 0x7fffff00); }, 0, false},
      {"64-bit machine", [](std::vector<uint8_t>& b) { Put16(b, kPe + 4, 0x8664); }, 0, false},
      {"PE32+ header", [](std::vector<uint8_t>& b) { Put16(b, kOpt, 0x20b); }, 0, false},
      {"no security entry", [](std::vector<uint8_t>& b) { Put32(b, kOpt + 92, 4); }, 0, false},
      {"section table past the bytes", [](std::vector<uint8_t>& b) { Put16(b, kPe + 6, 60); }, 0, false},
      {"cut within the last section", [](std::vector<uint8_t>&) {}, 0x700, false},
      {"section data past the end", [](std::vector<uint8_t>& b) { Put32(b, kTable + 40 + 16, 0x10000); }, 0, false},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so one row's damage does not carry over to the next.
    std::vector<uint8_t> b = MiniProgram();
    c.damage(b);
    zin::PeLayout layout;
    std::string why;
    EXPECT_EQ(zin::ParsePeLayout(b.data(), b.size(), c.file_size ? c.file_size : b.size(), &layout, &why), c.ok)
        << c.what << ": " << why;
    if (!c.ok) EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(Seal, RvaToFileOffset) {
  std::vector<uint8_t> b = MiniProgram();
  zin::PeLayout layout;
  std::string why;
  ASSERT_TRUE(zin::ParsePeLayout(b.data(), b.size(), b.size(), &layout, &why)) << why;
  // The end of the last section's data: 0x600 + 0x200.
  EXPECT_EQ(layout.raw_end, 0x800u);
  EXPECT_EQ(layout.checksum_offset, kOpt + 64);
  // The data directories start 96 bytes into the optional header and take 8 bytes each, so entry 4
  // lies at 96 + 32 = 128.
  EXPECT_EQ(layout.security_entry_offset, kOpt + 128);
  struct Case {
    uint32_t rva;
    bool found;
    uint64_t offset;
  } cases[] = {{0x1000, true, 0x400}, {0x11ff, true, 0x5ff}, {0x1200, false, 0},
               {0x2010, true, 0x610},  {0x21ff, true, 0x7ff}, {0x0fff, false, 0}, {0x3000, false, 0}};
  // 0x11ff is the last byte of .text and maps to 0x400 + 0x1ff = 0x5ff; 0x1200 is already in the
  // gap. 0x21ff lies past .rdata's 0x180 bytes in memory but is found, because the file holds
  // 0x200.
  for (const Case& c : cases) {
    uint64_t off = 0;
    EXPECT_EQ(zin::FileOffsetOfRva(layout, c.rva, &off), c.found) << std::hex << c.rva;
    if (c.found) EXPECT_EQ(off, c.offset) << std::hex << c.rva;
  }
}

// The file's length against the sealed one; a signature appended after
// padding to 8 bytes is the only thing allowed past the sealed end.
TEST(Seal, LengthAndSignature) {
  std::vector<uint8_t> b = MiniProgram();
  zin::PeLayout layout;
  std::string why;
  ASSERT_TRUE(zin::ParsePeLayout(b.data(), b.size(), b.size(), &layout, &why)) << why;
  const uint64_t seal_at = 0x610;
  struct Case {
    const char* what;
    // In order: state, sealed length, crc and a spare field. The crc of 7 is arbitrary, as
    // JudgeSeal is given no file bytes to compare it with.
    zin::SealFields seal;
    uint64_t file_size;
    uint32_t cert_at, cert_size;
    zin::SealVerdict want;
  } cases[] = {
      {"unsealed", {0, 0, 0, 0}, 0x800, 0, 0, zin::SealVerdict::kUnsealed},
      {"sealed, same length", {1, 0x800, 7, 0}, 0x800, 0, 0, zin::SealVerdict::kCheckCrc},
      {"shorter", {1, 0x800, 7, 0}, 0x7ff, 0, 0, zin::SealVerdict::kDamaged},
      {"longer, no signature", {1, 0x800, 7, 0}, 0x900, 0, 0, zin::SealVerdict::kDamaged},
      {"signed", {1, 0x800, 7, 0}, 0x900, 0x800, 0x100, zin::SealVerdict::kCheckCrc},
      {"signed after padding", {1, 0x804, 7, 0}, 0x908, 0x808, 0x100, zin::SealVerdict::kCheckCrc},
      {"bytes after the signature", {1, 0x800, 7, 0}, 0x908, 0x800, 0x100, zin::SealVerdict::kDamaged},
      {"signature far after the end", {1, 0x800, 7, 0}, 0x910, 0x810, 0x100, zin::SealVerdict::kDamaged},
      {"signature inside the sealed part", {1, 0x800, 7, 0}, 0x800, 0x700, 0x100, zin::SealVerdict::kCheckCrc},
      {"unknown state", {2, 0x800, 7, 0}, 0x800, 0, 0, zin::SealVerdict::kDamaged},
      {"spare field set", {1, 0x800, 7, 9}, 0x800, 0, 0, zin::SealVerdict::kDamaged},
      {"only the crc left", {0, 0, 7, 0}, 0x800, 0, 0, zin::SealVerdict::kDamaged},
      {"sealed length short of the sections", {1, 0x700, 7, 0}, 0x800, 0x700, 0x100, zin::SealVerdict::kDamaged},
  };
  for (const Case& c : cases) {
    // A copy, so that the signature set for one case does not reach the next. In the padded row a
    // sealed end of 0x804 rounds up to 0x808, and 0x808 + 0x100 gives the file length 0x908.
    zin::PeLayout l = layout;
    l.security_offset = c.cert_at;
    l.security_size = c.cert_size;
    uint64_t hashed = 0;
    std::vector<zin::ByteRange> zeroed;
    std::string reason;
    zin::SealVerdict v = zin::JudgeSeal(c.seal, seal_at, l, c.file_size, &hashed, &zeroed, &reason);
    EXPECT_EQ(int(v), int(c.want)) << c.what << ": " << reason;
    // kCheckCrc is not yet a pass: the lengths fit and the checksum remains to be compared.
    if (v == zin::SealVerdict::kCheckCrc) {
      EXPECT_EQ(hashed, c.seal.length) << c.what;
      // Stops here if the count differs, since the lines below index all three. The ranges cover
      // the header checksum, the security entry and the seal's own fields, in that order.
      ASSERT_EQ(zeroed.size(), 3u) << c.what;
      EXPECT_EQ(zeroed[0].offset, layout.checksum_offset);
      EXPECT_EQ(zeroed[1].offset, layout.security_entry_offset);
      EXPECT_EQ(zeroed[2].offset, seal_at + zin::kSealFieldsOffset);
    }
    if (v == zin::SealVerdict::kDamaged) EXPECT_FALSE(reason.empty()) << c.what;
  }
}

// Only the named bytes are zeroed, wherever a read block's edges fall.
TEST(Seal, ZeroedRangesAcrossBlocks) {
  // Offset and length: bytes 3 to 4 and 9 to 12.
  const std::vector<zin::ByteRange> zeroed = {{3, 2}, {9, 4}};
  for (size_t block = 1; block <= 16; ++block) {
    std::vector<uint8_t> all(16, 0xAA);
    for (size_t at = 0; at < all.size(); at += block) {
      const size_t n = std::min(block, all.size() - at);
      // The ranges count from the start of the file, so each block passes its own offset. With
      // blocks of 4, the second range is split between the blocks at 8 and 12.
      zin::ZeroSealedOutRanges(all.data() + at, n, at, zeroed);
    }
    std::string got;
    for (uint8_t c : all) got += c ? 'x' : '0';
    EXPECT_EQ(got, "xxx00xxxx0000xxx") << "block " << block;
  }
}

}  // namespace
