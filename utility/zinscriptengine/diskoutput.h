// One output file of the disk writer, finished off the calling thread:
// written, given its stored time and attributes through the open handle,
// closed.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "portable7z.h"
#include "winhandles.h"

namespace zin {
namespace extract {

// Writes size bytes to an output file of the extraction; false with the
// Win32 error when it cannot (a cancelled run, a short write: a full disk).
bool WriteOutput(HANDLE file, const uint8_t* data, size_t size, uint32_t* error);

// Applies a stored time and attributes through the open handle in one call,
// else the time alone; true when the attributes are applied (or none were
// given), false when they are left for the caller to set by name.
bool StampOutput(HANDLE file, bool has_time, uint64_t time, bool has_attributes,
                 uint32_t attributes);

class OutputFile : public sevenz::IOutputFile {
 public:
  OutputFile(UniqueFile file, std::wstring path) : file_(std::move(file)), path_(std::move(path)) {}

  bool Write(const uint8_t* data, size_t size, uint32_t* error) override;
  void SetModifiedTime(uint64_t filetime) override;
  void SetAttributes(uint32_t attributes) override;
  bool Close(uint32_t* error) override;

 private:
  UniqueFile file_;
  std::wstring path_;
  bool pending_time_ = false, pending_attributes_ = false;
  uint64_t time_ = 0;
  uint32_t attributes_ = 0;
};

}  // namespace extract
}  // namespace zin
