#include "selfcheck.h"

#include <windows.h>

#include <7zCrc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "contract.h"
#include "cvybaselog.h"
#include "portable/sealcheck.h"
#include "strconv.h"
#include "winhandles.h"

// Filled in the file by tools/sealexe.py; the fields stay 0 in an unsealed
// build. Volatile: read from the image, never folded at compile time.
extern "C" __attribute__((used)) const volatile uint8_t zin_seal_block[zin::kSealBlockSize] = {
    'Z', 'i', 'n', 'S', 'e', 'a', 'l', 0, 0x5a, 0x3c, 0x91, 0xe7, 0x08, 0x6b, 0xd2, 0x4f};

namespace zin {

namespace {

// The resources the run reads lie whole within the file's sections (a cut
// file still maps, with zeros past its end).
bool ResourcesInFile(const PeLayout& layout, uint64_t file_size, std::string* why) {
  struct Wanted {
    const wchar_t* type;
    const wchar_t* name;
    bool archive;
  } wanted[] = {{kLuaResourceType, kGlobalVarChunk, false},
                {kLuaResourceType, kInstallChunk, false},
                {kPayloadResourceType, kPayloadResource, true},
                {kSkinResourceType, MAKEINTRESOURCEW(kSkinResourceId), false}};
  HMODULE self = ::GetModuleHandleW(nullptr);
  const auto* base = reinterpret_cast<const uint8_t*>(self);
  for (const Wanted& w : wanted) {
    HRSRC res = ::FindResourceW(self, w.name, w.type);
    if (!res) continue;
    HGLOBAL h = ::LoadResource(self, res);
    const auto* p = static_cast<const uint8_t*>(h ? ::LockResource(h) : nullptr);
    const DWORD size = ::SizeofResource(self, res);
    uint64_t begin = 0, last = 0;
    const uint32_t rva = p ? uint32_t(p - base) : 0;
    if (!p || !FileOffsetOfRva(layout, rva, &begin) || (size && !FileOffsetOfRva(layout, rva + size - 1, &last)) ||
        last >= file_size) {
      *why = "resource " + (IS_INTRESOURCE(w.name) ? std::to_string(reinterpret_cast<ULONG_PTR>(w.name))
                                                    : WideToUtf8(w.name)) +
             " lies outside the file";
      return false;
    }
    // The payload starts with the archive's signature, its first two bytes exchanged.
    static const uint8_t kSwapped7z[6] = {'z', '7', 0xbc, 0xaf, 0x27, 0x1c};
    if (w.archive && (size < 6 || std::memcmp(p, kSwapped7z, 6) != 0)) {
      *why = "the payload is not an archive";
      return false;
    }
  }
  return true;
}

}  // namespace

bool CheckOwnFile(std::string* why) {
  wchar_t path[MAX_PATH + 1] = {};
  DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) {
    *why = "its own file name is unknown";
    return false;
  }
  UniqueFile file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size = {};
  if (!file || !::GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) {
    *why = "its own file cannot be read (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  const uint64_t file_size = uint64_t(size.QuadPart);
  std::vector<uint8_t> buf(4u << 20);
  // Reads the next up to buf.size() bytes; false on a read error.
  auto read_block = [&](DWORD want, DWORD* got) {
    *got = 0;
    return ::ReadFile(file.get(), buf.data(), want, got, nullptr) != FALSE;
  };
  DWORD got = 0;
  if (!read_block(DWORD(std::min<uint64_t>(file_size, 0x10000)), &got)) {
    *why = "its own file cannot be read (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  PeLayout layout;
  if (!ParsePeLayout(buf.data(), got, file_size, &layout, why)) return false;
  if (!ResourcesInFile(layout, file_size, why)) return false;

  uint8_t block[kSealBlockSize];
  for (size_t i = 0; i < kSealBlockSize; ++i) block[i] = zin_seal_block[i];
  const auto* seal_in_image = const_cast<const uint8_t*>(zin_seal_block);
  const uint32_t rva =
      uint32_t(seal_in_image - reinterpret_cast<const uint8_t*>(::GetModuleHandleW(nullptr)));
  uint64_t seal_offset = 0;
  if (!FileOffsetOfRva(layout, rva, &seal_offset) || seal_offset + kSealBlockSize > file_size) {
    *why = "the seal is not where the headers place it";
    return false;
  }
  // The file's seal is the one the program runs with.
  LARGE_INTEGER at_seal = {};
  at_seal.QuadPart = LONGLONG(seal_offset);
  uint8_t in_file[kSealBlockSize] = {};
  if (!::SetFilePointerEx(file.get(), at_seal, nullptr, FILE_BEGIN) ||
      !::ReadFile(file.get(), in_file, DWORD(kSealBlockSize), &got, nullptr) || got != kSealBlockSize ||
      std::memcmp(in_file, block, kSealBlockSize) != 0) {
    *why = "the seal is not where the headers place it";
    return false;
  }
  uint64_t hashed = 0;
  std::vector<ByteRange> zeroed;
  switch (JudgeSeal(ReadSealFields(block), seal_offset, layout, file_size, &hashed, &zeroed, why)) {
    case SealVerdict::kUnsealed:
      ZIN_LOG("the installer carries no seal: its file is not checked further");
      return true;
    case SealVerdict::kDamaged:
      return false;
    case SealVerdict::kCheckCrc:
      break;
  }
  CrcGenerateTable();
  LARGE_INTEGER zero = {};
  ::SetFilePointerEx(file.get(), zero, nullptr, FILE_BEGIN);
  uint32_t crc = CRC_INIT_VAL;
  for (uint64_t at = 0; at < hashed;) {
    const DWORD want = DWORD(std::min<uint64_t>(buf.size(), hashed - at));
    if (!read_block(want, &got) || got != want) {
      *why = "its own file cannot be read at byte " + std::to_string(at);
      return false;
    }
    ZeroSealedOutRanges(buf.data(), got, at, zeroed);
    crc = CrcUpdate(crc, buf.data(), got);
    at += got;
  }
  crc = CRC_GET_DIGEST(crc);
  const uint32_t want = ReadSealFields(block).crc;
  if (crc != want) {
    char text[96];
    std::snprintf(text, sizeof text, "checksum %08x, sealed as %08x", static_cast<unsigned>(crc),
                  static_cast<unsigned>(want));
    *why = text;
    return false;
  }
  return true;
}

}  // namespace zin
