// The 7z extraction loop, apart from the platform: archive bytes come in
// through an IArchiveSource, folders and files go out through IFileWriter.
// Solid blocks may be decoded ahead on worker threads; everything the writer
// sees happens on the calling thread, in archive order. Portable C++ (no
// Win32), so it also builds natively.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// A file that CreateOutput opened, handed over to be written, stamped and
// closed on a finishing thread (one thread at a time calls it).
class IOutputFile {
 public:
  virtual ~IOutputFile() = default;
  // As IFileWriter's calls of the same names.
  virtual bool Write(const uint8_t* data, size_t size, uint32_t* error) = 0;
  virtual void SetModifiedTime(uint64_t filetime) = 0;
  virtual void SetAttributes(uint32_t attributes) = 0;
  virtual bool Close(uint32_t* error) = 0;
};

// The platform side of the loop. Paths are full paths: the destination, "\"
// and the entry name with "\" between its components (a stored "/" or "\"
// both separate them).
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
  // True when path names an existing link: a reparse point (a symbolic
  // link or junction) or a file with more than one name (a hard link).
  // Nothing is created, written or deleted through one below the destination.
  virtual bool IsReparsePoint(const std::u16string& path) = 0;
  // The entry whose folder or file comes next: its size and the archive's
  // checksum of its content (has_crc false when there is none).
  virtual void OnEntry(uint64_t /*size*/, bool /*has_crc*/, uint32_t /*crc*/) {}
  // Removes the file at path that a failed write or close left incomplete
  // (the file is closed by then).
  virtual void RemovePartial(const std::u16string& path) = 0;
  // The entry at path failed at step with the platform error code (0 when
  // there is none); the loop then stops with kWriteFailed.
  virtual void OnFailed(const std::u16string& path, FailedStep step, uint32_t error) = 0;
  virtual CreateErrorAction OnCreateError(const std::u16string& path, uint32_t error) = 0;
  // The file at path is complete and stays: nothing removes it after this.
  virtual void OnFileDone(const std::u16string& path) = 0;
  // An entry refused by IsSafeEntryName (its name as stored).
  virtual void OnRefusedEntry(const std::u16string& name) = 0;
  // The file CreateOutput has just opened at path, handed over to be
  // finished off the calling thread while later entries go on; only a file
  // that nothing was in before, so that removing it again loses nothing.
  // Null (the default) keeps it here: Write, SetModifiedTime, SetAttributes
  // and Close follow.
  virtual std::unique_ptr<IOutputFile> Detach(const std::u16string& /*path*/) { return nullptr; }
};

// Archive bytes that several threads may read at once.
class IArchiveSource {
 public:
  virtual ~IArchiveSource() = default;
  virtual uint64_t Size() const = 0;
  // Copies up to size bytes from offset into buf; fewer only at the end.
  // False on a read error.
  virtual bool ReadAt(uint64_t offset, uint8_t* buf, size_t size, size_t* got) = 0;
};

// Bytes in memory (not owned). With swapped_head the first two bytes are
// stored exchanged and are read back in their archive order, so the stored
// bytes need no private copy.
class MemorySource : public IArchiveSource {
 public:
  MemorySource(const uint8_t* bytes, size_t size, bool swapped_head = false)
      : bytes_(bytes), size_(size), swapped_(swapped_head && size >= 2) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, uint8_t* buf, size_t size, size_t* got) override;

 private:
  const uint8_t* bytes_;
  size_t size_;
  bool swapped_;
};

// A seekable input stream of the decoder over a source, with a position of
// its own (one per thread). Reads fail once *stop is set.
struct SourceStream {
  ISeekInStream vt;
  IArchiveSource* source;
  uint64_t position;
  const std::atomic<bool>* stop;
};
void SourceStreamInit(SourceStream* s, IArchiveSource* source,
                      const std::atomic<bool>* stop = nullptr);

struct ExtractOptions {
  // Threads that decode solid blocks ahead while the calling thread writes;
  // 0 decodes every block on the calling thread when its first file comes.
  unsigned workers = 0;
  // Unpacked bytes of the blocks decoded or being decoded ahead; a block is
  // always started when none is held, however large.
  size_t memory_budget = size_t(64) << 20;
  // Called first on every worker thread.
  void (*on_worker_start)() = nullptr;
  // Threads that write, stamp and close the files the writer detaches while
  // the calling thread creates the next ones; 0 finishes every file on the
  // calling thread. A detached file's OnFileDone still comes on the calling
  // thread, in archive order, once it is closed; the detached files are all
  // reported before any other script callback, any failure, a file kept on
  // the writer, and the return.
  unsigned finishers = 0;
  // Largest file handed to them: a larger file's time goes into its bytes,
  // which the calling thread writes as fast, and finishing it elsewhere
  // takes processor time from the decoding threads.
  size_t finish_limit = size_t(64) << 10;
};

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
// Every call of out is made on the calling thread, in archive order, whatever
// the number of workers.
int ExtractArchive(IArchiveSource& source, const std::u16string& dest, IFileWriter& out,
                   const ExtractOptions& options = ExtractOptions());
int ExtractArchive(const uint8_t* bytes, size_t size, const std::u16string& dest,
                   IFileWriter& out, const ExtractOptions& options = ExtractOptions());

}  // namespace sevenz
}  // namespace zin
