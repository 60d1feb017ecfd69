// A resource's bytes written out to a file.
#pragma once
#include <windows.h>

#include <string>

namespace zin {

enum class ResourceWrite {
  kWritten,
  kNotCreated,  // the file could not be created
  kNotWritten,  // created, but not all bytes were written
};

// Creates or replaces path with the bytes of a resource of the given type.
// A type whose first two bytes are exchanged when written (ExchangesFirstTwoBytes)
// has them exchanged in the file only; the stored resource stays as it is.
// Null data (a resource that could not be locked) is written only when empty.
ResourceWrite WriteResourceFile(const std::wstring& path, const std::wstring& type,
                                const void* data, DWORD size);

}  // namespace zin
