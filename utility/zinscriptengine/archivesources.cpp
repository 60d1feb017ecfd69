#include "archivesources.h"

#include <cstring>
#include <string>

#include "peimage.h"

namespace zin {
namespace extract {

bool FileSource::ReadAt(uint64_t offset, uint8_t* buf, size_t size, size_t* got) {
  *got = 0;
  while (size > 0 && offset < size_) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD piece = size < (DWORD(1) << 30) ? static_cast<DWORD>(size) : (DWORD(1) << 30);
    DWORD n = 0;
    if (!::ReadFile(file_, buf, piece, &n, &at)) return ::GetLastError() == ERROR_HANDLE_EOF;
    if (n == 0) break;
    *got += n;
    buf += n;
    offset += n;
    size -= n;
  }
  return true;
}

std::unique_ptr<ImageFileSource> ImageFileSource::Open(HMODULE module, const uint8_t* bytes,
                                                       size_t size) {
  uint64_t offset = 0;
  if (size < 2 || !ImageFileOffset(module, bytes, size, &offset)) return nullptr;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return nullptr;
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return nullptr;
    path.resize(path.size() * 2);
  }
  UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  std::unique_ptr<ImageFileSource> s(new ImageFileSource(std::move(file), offset, bytes, size));
  // The file must still be the image: its first and last bytes of the resource match.
  uint8_t head[256], tail[256];
  size_t n = size < sizeof head ? size : sizeof head, got = 0;
  if (!s->Raw(0, head, n, &got) || got != n || std::memcmp(head, bytes, n) != 0) return nullptr;
  if (!s->Raw(size - n, tail, n, &got) || got != n || std::memcmp(tail, bytes + size - n, n) != 0)
    return nullptr;
  return s;
}

bool ImageFileSource::ReadAt(uint64_t offset, uint8_t* buf, size_t size, size_t* got) {
  if (!Raw(offset, buf, size, got)) return false;
  // Undo the stored exchange of bytes 0 and 1 (the mapped image has them).
  for (uint64_t k = offset; k < 2 && k < offset + *got; ++k) buf[k - offset] = bytes_[1 - k];
  return true;
}

bool ImageFileSource::Raw(uint64_t offset, uint8_t* buf, size_t size, size_t* got) {
  *got = 0;
  if (offset >= size_) return true;
  if (size > size_ - offset) size = static_cast<size_t>(size_ - offset);
  return reader_.ReadAt(base_ + offset, buf, size, got);
}

}  // namespace extract
}  // namespace zin
