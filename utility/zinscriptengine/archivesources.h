// Archive sources of the extraction loop on Win32: an open file, and the
// payload resource read from the program's own file.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "portable7z.h"
#include "winhandles.h"

namespace zin {
namespace extract {

// The archive file, read at offsets so that every decoding thread keeps
// its own position on the one handle (not owned).
class FileSource : public sevenz::IArchiveSource {
 public:
  FileSource(HANDLE file, uint64_t size) : file_(file), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, uint8_t* buf, size_t size, size_t* got) override;

 private:
  HANDLE file_;
  uint64_t size_;
};

// The resource read from the program's file rather than through its mapped
// image: pages of the image that are never touched stay out of the working
// set. Its first two bytes are stored exchanged and read back in order.
class ImageFileSource : public sevenz::IArchiveSource {
 public:
  // The size bytes at bytes of module's image; null when the file cannot be
  // read or does not hold the same bytes.
  static std::unique_ptr<ImageFileSource> Open(HMODULE module, const uint8_t* bytes, size_t size);

  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, uint8_t* buf, size_t size, size_t* got) override;

 private:
  ImageFileSource(UniqueFile file, uint64_t base, const uint8_t* bytes, size_t size)
      : file_(std::move(file)), reader_(file_.get(), base + size), base_(base), bytes_(bytes),
        size_(size) {}

  bool Raw(uint64_t offset, uint8_t* buf, size_t size, size_t* got);

  UniqueFile file_;
  FileSource reader_;
  uint64_t base_;
  const uint8_t* bytes_;
  size_t size_;
};

}  // namespace extract
}  // namespace zin
