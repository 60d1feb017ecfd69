/*
 * Writes a resource's bytes to a file, swapping the first two for one type, and tells a file that
 * was not created from one written incompletely.
 */
#include "resourcefile.h"

#include "portable/regdata.h"
#include "strconv.h"
#include "winhandles.h"

namespace zin {
namespace {

bool WriteAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  // A call can succeed with fewer bytes written, so the count is compared too.
  return ::WriteFile(file, data, size, &written, nullptr) && written == size;
}

}  // namespace

ResourceWrite WriteResourceFile(const std::wstring& path, const std::wstring& type,
                                const void* data, DWORD size) {
  UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return ResourceWrite::kNotCreated;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  bool ok;
  if (bytes && ExchangesFirstTwoBytes(U16(type), size)) {
    // Bytes 01 02 03 reach the file as 02 01 03. The size is at least 2 here, so size - 2 cannot
    // wrap; at exactly 2 the second write has length 0.
    const BYTE head[2] = {bytes[1], bytes[0]};
    ok = WriteAll(file.get(), head, 2) && WriteAll(file.get(), bytes + 2, size - 2);
  } else {
    ok = bytes ? WriteAll(file.get(), bytes, size) : size == 0;
  }
  return ok ? ResourceWrite::kWritten : ResourceWrite::kNotWritten;
}

}  // namespace zin
