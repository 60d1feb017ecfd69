// The 7z extraction loop, apart from the platform: archive bytes come in
// through a seekable stream, folders and files go out through IFileWriter.
// Portable C++ (no Win32), so it also builds natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <7zTypes.h>

namespace zin {
namespace sevenz {

// Result codes of the loop besides the decoder's own (SZ_ERROR_*).
constexpr int kOk = 0;
constexpr int kNoMemory = 2;       // the name buffer could not grow
constexpr int kWriteFailed = 11;   // an output file could not be created, written or closed
constexpr int kRefusedEntry = 16;  // an entry name that leaves the destination

// Largest piece handed to IFileWriter::Write.
constexpr size_t kWritePiece = size_t(4) << 20;

// What to do after an output file could not be created.
enum class CreateErrorAction { kRetry, kSkip, kFail };

// The step at which an output file failed.
enum class FailedStep { kCreate, kWrite, kClose, kLink };

// The platform side of the loop. Paths are full paths: the destination, "\"
// and the entry name with "\" between its components.
class IFileWriter {
 public:
  virtual ~IFileWriter() = default;
  // Creates one folder; an existing folder or any error is ignored.
  virtual void CreateFolder(const std::u16string& path) = 0;
  // Creates (or truncates) the file for writing; a read-only file is made
  // writable first. False with the platform error code on failure.
  virtual bool CreateOutput(const std::u16string& path, uint32_t* error) = 0;
  // Writes all of the bytes to the open file (size <= kWritePiece); false
  // with the platform error code on failure.
  virtual bool Write(const uint8_t* data, size_t size, uint32_t* error) = 0;
  // Last-write time of the open file (a FILETIME as one 64-bit number).
  virtual void SetModifiedTime(uint64_t filetime) = 0;
  // Attributes of the open file at path; they take effect by the time Close
  // returns (applying them may wait until then).
  virtual void SetAttributes(const std::u16string& path, uint32_t attributes) = 0;
  // Closes the open file; false with the platform error code when closing failed.
  virtual bool Close(uint32_t* error) = 0;
  // True when path names an existing reparse point (a link or junction):
  // nothing is created, written or deleted through one below the destination.
  virtual bool IsReparsePoint(const std::u16string& path) = 0;
  // Removes the file at path that a failed write or close left incomplete
  // (the file is closed by then).
  virtual void RemovePartial(const std::u16string& path) = 0;
  // The entry at path failed at step with the platform error code (0 when
  // there is none); the loop then stops with kWriteFailed.
  virtual void OnFailed(const std::u16string& path, FailedStep step, uint32_t error) = 0;
  virtual CreateErrorAction OnCreateError(const std::u16string& path, uint32_t error) = 0;
  virtual void OnFileDone(const std::u16string& path) = 0;
  // An entry refused by IsSafeEntryName (its name as stored).
  virtual void OnRefusedEntry(const std::u16string& name) = 0;
};

// A seekable input stream over bytes in memory (not owned).
struct MemInStream {
  ISeekInStream vt;
  const uint8_t* bytes;
  size_t size;
  size_t position;
};
void MemInStreamInit(MemInStream* s, const uint8_t* bytes, size_t size);

// True when an entry name stays below the destination: no empty name, no
// leading separator, no ':' (drive letters, alternate streams), and no
// component of dots and spaces only other than ".". "/" and "\" both
// separate components.
bool IsSafeEntryName(const std::u16string& name);

// The Windows attributes of a stored attribute word: archives made on POSIX
// systems carry the file mode in the high 16 bits behind flag 0x8000.
uint32_t WindowsAttributes(uint32_t stored);

// Extracts every entry below dest. Returns kOk, kNoMemory, kWriteFailed,
// kRefusedEntry or the decoder's error code. Entries before a failure stay.
int ExtractArchive(ISeekInStreamPtr stream, const std::u16string& dest, IFileWriter& out);
int ExtractArchive(const uint8_t* bytes, size_t size, const std::u16string& dest,
                   IFileWriter& out);

}  // namespace sevenz
}  // namespace zin
