// The installer's seal: what packaging records of the finished file, and the
// checks of the file's own headers against it.
// Portable: no Win32 calls, so it builds natively for tests and fuzzing.
//
// The seal block (32 bytes in the program's read-only data):
//   0..15  magic (kSealMagic)
//   16..19 state, little-endian: 0 with every field 0 = not sealed, 1 = sealed
//   20..23 sealed length: the file's size when it was sealed
//   24..27 CRC-32 of the file's first <sealed length> bytes, with the seal's
//          fields (16..31), the PE CheckSum and the security directory
//          entry read as zeros (signing changes those and appends the
//          certificate table after padding to 8 bytes)
//   28..31 0
// tools/sealexe.py writes it after every resource is in place, before signing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zin {

constexpr size_t kSealBlockSize = 32;
constexpr size_t kSealFieldsOffset = 16;
constexpr size_t kSealFieldsSize = 16;
extern const uint8_t kSealMagic[16];

struct ByteRange {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// What the headers say of the file's layout.
struct PeLayout {
  uint64_t checksum_offset = 0;      // the optional header's CheckSum field
  uint64_t security_entry_offset = 0;  // data directory 4 (8 bytes)
  uint32_t security_offset = 0;      // the certificate table (0: unsigned)
  uint32_t security_size = 0;
  struct Section {
    uint32_t rva = 0, virtual_size = 0, raw_offset = 0, raw_size = 0;
  };
  std::vector<Section> sections;
  uint64_t raw_end = 0;  // end of the headers and of the last section's data
};

// Parses the DOS and PE headers and the section table from the file's first
// bytes (head, at least the headers) of a file of file_size bytes. False with
// the reason when the headers are not those of a 32-bit program whose every
// section lies within the file.
bool ParsePeLayout(const uint8_t* head, size_t head_size, uint64_t file_size, PeLayout* out,
                   std::string* why);

// The file offset of rva in a section's data; false when no section holds it.
bool FileOffsetOfRva(const PeLayout& layout, uint32_t rva, uint64_t* offset);

struct SealFields {
  uint32_t state = 0, length = 0, crc = 0, spare = 0;
};
SealFields ReadSealFields(const uint8_t* block);

enum class SealVerdict {
  kUnsealed,   // every field 0: packaging did not seal this file
  kCheckCrc,   // sealed, the file's length fits: the CRC over *hashed decides
  kDamaged,    // *why says what does not fit
};

// Decides what the file's length and signature allow, before any hashing:
// a file shorter than sealed, longer without a certificate table in the
// place signing puts it, or a seal of an unknown state is damaged. On
// kCheckCrc, *hashed is the number of bytes the CRC covers and *zeroed the
// ranges read as zeros, in ascending order.
SealVerdict JudgeSeal(const SealFields& seal, uint64_t seal_offset, const PeLayout& layout,
                      uint64_t file_size, uint64_t* hashed, std::vector<ByteRange>* zeroed,
                      std::string* why);

// Sets the bytes of block (the file's bytes from block_offset on, n of
// them) that fall in one of the zeroed ranges to 0.
void ZeroSealedOutRanges(uint8_t* block, size_t n, uint64_t block_offset, const std::vector<ByteRange>& zeroed);

}  // namespace zin
