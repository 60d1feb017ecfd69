// Where bytes of a loaded module's image lie in the module's file.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace zin {

// The file offset of the size bytes at p of module's image: the section
// that holds them, when they lie wholly inside its stored part. False when
// they do not or the headers are not a PE image's.
bool ImageFileOffset(HMODULE module, const void* p, size_t size, uint64_t* offset);

}  // namespace zin
