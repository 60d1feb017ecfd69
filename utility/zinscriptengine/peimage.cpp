#include "peimage.h"

namespace zin {

bool ImageFileOffset(HMODULE module, const void* p, size_t size, uint64_t* offset) {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const uint8_t* at = static_cast<const uint8_t*>(p);
  if (at < base) return false;
  uint64_t rva = static_cast<uint64_t>(at - base);
  const IMAGE_SECTION_HEADER* sec = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++sec) {
    uint64_t start = sec->VirtualAddress, stored = sec->SizeOfRawData;
    if (rva >= start && rva + size <= start + stored) {
      *offset = sec->PointerToRawData + (rva - start);
      return true;
    }
  }
  return false;
}

}  // namespace zin
