#include "diskoutput.h"

#include "unattended.h"

namespace zin {
namespace extract {

bool WriteOutput(HANDLE file, const uint8_t* data, size_t size, uint32_t* error) {
  // A cancelled run writes no more: the loop stops and the install rolls back.
  if (CancelRequested()) {
    *error = ERROR_CANCELLED;
    return false;
  }
  DWORD written = 0;
  if (::WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size)
    return true;
  // A short write without an error code is a full disk.
  DWORD e = ::GetLastError();
  *error = e ? e : ERROR_DISK_FULL;
  return false;
}

bool StampOutput(HANDLE file, bool has_time, uint64_t time, bool has_attributes,
                 uint32_t attributes) {
  if (!has_time && !has_attributes) return true;
  FILE_BASIC_INFO info = {};  // zero fields stay unchanged
  if (has_time) info.LastWriteTime.QuadPart = static_cast<LONGLONG>(time);
  if (has_attributes) info.FileAttributes = attributes;
  if (::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info)) return true;
  if (has_time) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(time);
    ft.dwHighDateTime = static_cast<DWORD>(time >> 32);
    ::SetFileTime(file, nullptr, nullptr, &ft);
  }
  return !has_attributes;
}

bool OutputFile::Write(const uint8_t* data, size_t size, uint32_t* error) {
  return WriteOutput(file_.get(), data, size, error);
}

void OutputFile::SetModifiedTime(uint64_t filetime) {
  pending_time_ = true;
  time_ = filetime;
}

void OutputFile::SetAttributes(uint32_t attributes) {
  pending_attributes_ = true;
  attributes_ = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Time and attributes in one call through the handle; where that is refused,
// the time through the handle and the attributes by name once it is closed.
bool OutputFile::Close(uint32_t* error) {
  bool attributes_done =
      StampOutput(file_.get(), pending_time_, time_, pending_attributes_, attributes_);
  bool closed = ::CloseHandle(file_.release()) != 0;
  if (!closed) *error = ::GetLastError();
  if (!attributes_done) ::SetFileAttributesW(path_.c_str(), attributes_);
  pending_time_ = pending_attributes_ = false;
  return closed;
}

}  // namespace extract
}  // namespace zin
