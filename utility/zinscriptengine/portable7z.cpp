#include "portable7z.h"

#include <7z.h>
#include <7zCrc.h>

#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>
#include <vector>

namespace zin {
namespace sevenz {
namespace {

constexpr size_t kLookBufferSize = size_t(1) << 16;
// The Windows attribute word of POSIX archives: flag 0x8000, mode above.
constexpr uint32_t kPosixExtension = 0x8000;

void* HeapAllocate(ISzAllocPtr, size_t size) { return size ? std::malloc(size) : nullptr; }
void HeapFree(ISzAllocPtr, void* p) { std::free(p); }
const ISzAlloc kHeap = {HeapAllocate, HeapFree};

SRes SourceRead(ISeekInStreamPtr pp, void* buf, size_t* size) {
  SourceStream* s = reinterpret_cast<SourceStream*>(const_cast<ISeekInStream*>(pp));
  if (s->stop && *s->stop) {
    *size = 0;
    return SZ_ERROR_READ;
  }
  size_t got = 0;
  if (!s->source->ReadAt(s->position, static_cast<uint8_t*>(buf), *size, &got)) {
    *size = 0;
    return SZ_ERROR_READ;
  }
  s->position += got;
  *size = got;
  return SZ_OK;
}

SRes SourceSeek(ISeekInStreamPtr pp, Int64* pos, ESzSeek origin) {
  SourceStream* s = reinterpret_cast<SourceStream*>(const_cast<ISeekInStream*>(pp));
  Int64 base;
  switch (origin) {
    case SZ_SEEK_SET:
      base = 0;
      break;
    case SZ_SEEK_CUR:
      base = static_cast<Int64>(s->position);
      break;
    case SZ_SEEK_END:
      base = static_cast<Int64>(s->source->Size());
      break;
    default:
      return 87;
  }
  Int64 target = base + *pos;
  if (target < 0) return 87;
  s->position = static_cast<uint64_t>(target);
  *pos = target;
  return SZ_OK;
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// A component that the platform would read as a parent reference.
bool IsDotsAndSpaces(const char16_t* b, const char16_t* e) {
  if (e - b == 1 && *b == u'.') return false;
  int dots = 0;
  for (const char16_t* p = b; p != e; ++p) {
    if (*p == u'.')
      ++dots;
    else if (*p != u' ')
      return false;
  }
  return dots > 0;
}

}  // namespace

bool MemorySource::ReadAt(uint64_t offset, uint8_t* buf, size_t size, size_t* got) {
  size_t n = 0;
  if (offset < size_) {
    size_t left = size_ - static_cast<size_t>(offset);
    n = size < left ? size : left;
    std::memcpy(buf, bytes_ + offset, n);
    // Undo the stored exchange of bytes 0 and 1 in what was read.
    if (swapped_ && offset < 2) {
      for (size_t k = 0; k < n && offset + k < 2; ++k) buf[k] = bytes_[1 - (offset + k)];
    }
  }
  *got = n;
  return true;
}

void SourceStreamInit(SourceStream* s, IArchiveSource* source, const std::atomic<bool>* stop) {
  s->vt.Read = SourceRead;
  s->vt.Seek = SourceSeek;
  s->source = source;
  s->position = 0;
  s->stop = stop;
}

bool IsSafeEntryName(const std::u16string& name) {
  if (name.empty() || IsSeparator(name[0])) return false;
  const char16_t* p = name.data();
  const char16_t* end = p + name.size();
  const char16_t* start = p;
  for (; p != end; ++p) {
    if (*p == u':') return false;
    if (IsSeparator(*p)) {
      if (IsDotsAndSpaces(start, p)) return false;
      start = p + 1;
    }
  }
  return !IsDotsAndSpaces(start, end);
}

uint32_t WindowsAttributes(uint32_t stored) {
  if (stored & kPosixExtension) stored &= 0x7FFF;
  return stored;
}

namespace {

constexpr UInt32 kNoFolder = 0xFFFFFFFF;
constexpr size_t kWorkerLookSize = size_t(1) << 18;

// One solid block: decoded once, whole, by a worker or by the writer.
struct Block {
  enum State { kWaiting, kDecoding, kReady };
  UInt32 folder = kNoFolder;
  size_t size = 0;            // unpacked bytes
  uint8_t* data = nullptr;
  State state = kWaiting;
  SRes res = SZ_OK;           // of the whole block: reported at its first file
  UInt32 bad_file = kNoFolder;  // first file whose bytes fail their check
  SRes bad_res = SZ_OK;
};

// The solid blocks of an archive in the order their files come. Workers
// decode them in that order, ahead of the writer, within the memory budget;
// the writer takes each one when its first file comes and gives it back
// after its last, and decodes it itself when no worker has started it.
class BlockQueue {
 public:
  BlockQueue(const CSzArEx* db, IArchiveSource* source, const ExtractOptions& options)
      : db_(db), source_(source), options_(options) {
    UInt32 last = kNoFolder;
    for (UInt32 i = 0; i < db->NumFiles; ++i) {
      UInt32 f = db->FileToFolder[i];
      if (f == kNoFolder || f == last || SzArEx_IsDir(db, i)) continue;
      Block b;
      b.folder = last = f;
      UInt64 size = SzAr_GetFolderUnpackSize(&db->db, f);
      b.size = static_cast<size_t>(size);
      if (b.size != size) {
        b.size = 0;
        b.res = SZ_ERROR_MEM;
      }
      blocks_.push_back(b);
    }
    if (blocks_.size() < 2) return;  // nothing to decode ahead
    for (unsigned k = 0; k < options.workers && k + 1 < blocks_.size(); ++k) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (...) {
        break;  // fewer workers; the writer decodes what is left
      }
    }
  }

  ~BlockQueue() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    for (Block& b : blocks_) std::free(b.data);
  }

  // The bytes of file i, which has data; its block is taken when it is not
  // the current one (giving the current one back). The block's own error,
  // or the file's, when it has one.
  SRes FileData(UInt32 i, const uint8_t** data, size_t* size) {
    UInt32 f = db_->FileToFolder[i];
    if (current_ == kNone || blocks_[current_].folder != f) {
      if (current_ != kNone) GiveBack(current_);
      current_ = current_ == kNone ? 0 : current_ + 1;
      if (current_ >= blocks_.size() || blocks_[current_].folder != f) return SZ_ERROR_FAIL;
      Take(current_);
    }
    const Block& b = blocks_[current_];
    if (b.res != SZ_OK) return b.res;
    if (i == b.bad_file) return b.bad_res;
    *data = b.data + (db_->UnpackPositions[i] - db_->UnpackPositions[db_->FolderToFile[f]]);
    *size = static_cast<size_t>(db_->UnpackPositions[i + 1] - db_->UnpackPositions[i]);
    return SZ_OK;
  }

 private:
  static constexpr size_t kNone = size_t(-1);

  void Take(size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Block& b = blocks_[k];
      if (b.state == Block::kReady) return;
      if (b.state == Block::kWaiting && next_ == k) {
        Start(k);
        lock.unlock();
        SourceStream in;
        SourceStreamInit(&in, source_);
        Decode(b, &in.vt, kWorkerLookSize);
        lock.lock();
        b.state = Block::kReady;
        return;
      }
      changed_.wait(lock);
    }
  }

  void GiveBack(size_t k) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Block& b = blocks_[k];
      std::free(b.data);
      b.data = nullptr;
      held_ -= b.size;
    }
    changed_.notify_all();
  }

  // Called with the lock held.
  void Start(size_t k) {
    blocks_[k].state = Block::kDecoding;
    held_ += blocks_[k].size;
    ++next_;
  }

  bool MayStart() const {
    if (next_ >= blocks_.size()) return false;
    size_t size = blocks_[next_].size;
    return held_ == 0 || (size <= options_.memory_budget && held_ <= options_.memory_budget - size);
  }

  void Work() {
    if (options_.on_worker_start) options_.on_worker_start();
    SourceStream in;
    SourceStreamInit(&in, source_, &stop_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || next_ >= blocks_.size() || MayStart(); });
      if (stop_ || next_ >= blocks_.size()) return;
      size_t k = next_;
      Start(k);
      lock.unlock();
      Decode(blocks_[k], &in.vt, kWorkerLookSize);
      lock.lock();
      blocks_[k].state = Block::kReady;
      changed_.notify_all();
    }
  }

  // Decodes block b whole and checks each of its files as the decoder's own
  // extraction does (range, then checksum). Runs without the lock: only this
  // thread touches b until it is marked ready.
  void Decode(Block& b, ISeekInStreamPtr stream, size_t look_size) {
    if (b.res != SZ_OK) return;
    CLookToRead2 look;
    LookToRead2_CreateVTable(&look, False);
    look.realStream = stream;
    look.buf = static_cast<Byte*>(std::malloc(look_size));
    look.bufSize = look_size;
    LookToRead2_INIT(&look);
    if (!look.buf || (b.size && !(b.data = static_cast<uint8_t*>(std::malloc(b.size))))) {
      std::free(look.buf);
      b.res = SZ_ERROR_MEM;
      return;
    }
    b.res = SzAr_DecodeFolder(&db_->db, b.folder, &look.vt, db_->dataPos, b.data, b.size, &kHeap);
    std::free(look.buf);
    if (b.res != SZ_OK) return;
    const UInt32 first = db_->FolderToFile[b.folder];
    const UInt64 base = db_->UnpackPositions[first];
    for (UInt32 i = first; i < db_->FolderToFile[b.folder + 1]; ++i) {
      if (db_->FileToFolder[i] != b.folder) continue;
      UInt64 offset = db_->UnpackPositions[i] - base;
      UInt64 size = db_->UnpackPositions[i + 1] - db_->UnpackPositions[i];
      SRes r = SZ_OK;
      if (offset + size > b.size)
        r = SZ_ERROR_FAIL;
      else if (SzBitWithVals_Check(&db_->CRCs, i) &&
               CrcCalc(b.data + offset, static_cast<size_t>(size)) != db_->CRCs.Vals[i])
        r = SZ_ERROR_CRC;
      if (r != SZ_OK) {
        b.bad_file = i;
        b.bad_res = r;
        return;
      }
    }
  }

  const CSzArEx* db_;
  IArchiveSource* source_;
  ExtractOptions options_;
  std::vector<Block> blocks_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;     // the next block to start
  size_t held_ = 0;     // unpacked bytes of the blocks started and not given back
  size_t current_ = kNone;  // the writer's block
  std::atomic<bool> stop_{false};
};

// The files the writer detaches, written, stamped and closed on threads of
// their own while the calling thread goes on. Jobs are reported back on the
// calling thread in the order they were handed over.
class Finisher {
 public:
  Finisher(IFileWriter& out, unsigned threads) : out_(out) {
    for (unsigned k = 0; k < threads; ++k) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (...) {
        break;  // fewer threads; none: files stay on the writer
      }
    }
  }

  ~Finisher() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      stop_ = true;
      todo_changed_.notify_all();
      done_changed_.wait(lock, [this] { return todo_.empty() && started_ == finished_; });
    }
    todo_changed_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  bool Active() const { return !threads_.empty(); }
  bool Idle() const { return jobs_.empty(); }

  // Hands the file over; its bytes must stay until it is reported. Waits
  // while kWindow files are in hand, reporting the finished ones.
  int Submit(std::unique_ptr<IOutputFile> file, const std::u16string& path, const uint8_t* data,
             size_t size, bool has_time, uint64_t time, bool has_attributes, uint32_t attributes) {
    std::unique_ptr<Job> job(new Job);
    job->file = std::move(file);
    job->path = path;
    job->data = data;
    job->size = size;
    job->has_time = has_time;
    job->time = time;
    job->has_attributes = has_attributes;
    job->attributes = attributes;
    bool wake;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      todo_.push_back(job.get());
      jobs_.push_back(std::move(job));
      // A thread woken finishes every file handed over by then: waking one
      // per few files saves most of the wake-ups.
      wake = todo_.size() >= kBatch;
    }
    if (wake) todo_changed_.notify_one();
    return Report(kWindow - 1);
  }

  // Reports the finished files at the front, OnFileDone for each, waiting
  // until no more than keep are left in hand. At the first that failed,
  // waits for the rest, removes it and every file after it (they were made
  // after the failure), reports the failure and returns kWriteFailed with
  // nothing left in hand.
  int Report(size_t keep) {
    while (!jobs_.empty()) {
      Job* front = jobs_.front().get();
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!front->finished) {
          if (jobs_.size() <= keep) return kOk;
          todo_changed_.notify_all();
          done_changed_.wait(lock, [front] { return front->finished; });
        }
      }
      if (front->step != kNone) return Fail();
      std::u16string path = std::move(front->path);
      jobs_.pop_front();
      out_.OnFileDone(path);
    }
    return kOk;
  }

 private:
  static constexpr size_t kWindow = 32;
  static constexpr size_t kBatch = 4;
  static constexpr int kNone = -1;

  struct Job {
    std::unique_ptr<IOutputFile> file;
    std::u16string path;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool has_time = false, has_attributes = false;
    uint64_t time = 0;
    uint32_t attributes = 0;
    int step = kNone;  // the FailedStep that failed
    uint32_t error = 0;
    bool finished = false;
  };

  int Fail() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      todo_changed_.notify_all();
      done_changed_.wait(lock, [this] { return todo_.empty() && started_ == finished_; });
    }
    Job& first = *jobs_.front();
    out_.RemovePartial(first.path);
    out_.OnFailed(first.path, static_cast<FailedStep>(first.step), first.error);
    for (size_t k = 1; k < jobs_.size(); ++k) out_.RemovePartial(jobs_[k]->path);
    jobs_.clear();
    return kWriteFailed;
  }

  static void Finish(Job& job) {
    IOutputFile& f = *job.file;
    uint32_t error = 0;
    for (size_t done = 0; done < job.size;) {
      size_t piece = job.size - done < kWritePiece ? job.size - done : kWritePiece;
      if (!f.Write(job.data + done, piece, &error)) {
        uint32_t ignored = 0;
        f.Close(&ignored);
        job.step = static_cast<int>(FailedStep::kWrite);
        job.error = error;
        return;
      }
      done += piece;
    }
    if (job.has_time) f.SetModifiedTime(job.time);
    if (job.has_attributes) f.SetAttributes(job.attributes);
    if (!f.Close(&error)) {
      job.step = static_cast<int>(FailedStep::kClose);
      job.error = error;
    }
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      todo_changed_.wait(lock, [this] { return stop_ || !todo_.empty(); });
      if (todo_.empty()) return;
      Job* job = todo_.front();
      todo_.pop_front();
      ++started_;
      lock.unlock();
      Finish(*job);
      lock.lock();
      job->finished = true;
      ++finished_;
      done_changed_.notify_all();
    }
  }

  IFileWriter& out_;
  std::vector<std::thread> threads_;
  std::deque<std::unique_ptr<Job>> jobs_;  // in hand, in order (calling thread only)
  std::mutex mutex_;
  std::condition_variable todo_changed_, done_changed_;
  std::deque<Job*> todo_;  // not started yet
  size_t started_ = 0, finished_ = 0;
  bool stop_ = false;
};

// The loop over the entries of an opened archive.
int ExtractEntries(const CSzArEx* db, IArchiveSource& source, const std::u16string& dest,
                   IFileWriter& out, const ExtractOptions& options) {
  int res = SZ_OK;
  std::u16string full;
  std::vector<UInt16> name16;
  std::unordered_set<std::u16string> folders;
  const size_t root = dest.size() + 1;
  // Out of memory anywhere in the loop (names, the writer's paths) ends it
  // with kNoMemory; the decoder reports its own allocation failures.
  try {
    BlockQueue blocks(db, &source, options);
    // Detached files, reported before anything else happens that the
    // script or the caller sees; their bytes lie in the block of finishing.
    Finisher finisher(out, options.finishers);
    UInt32 finishing = kNoFolder;
    auto settled = [&] {
      res = finisher.Report(0);
      return res == kOk;
    };
    for (UInt32 i = 0; res == SZ_OK && i < db->NumFiles; ++i) {
      size_t len = SzArEx_GetFileNameUtf16(db, i, nullptr);
      if (name16.size() < len) name16.resize(len);
      SzArEx_GetFileNameUtf16(db, i, name16.data());
      std::u16string name(name16.begin(), name16.begin() + (len ? len - 1 : 0));
      full.reserve(root + name.size() + 1);
      full.assign(dest).append(1, u'\\').append(name);
      if (!IsSafeEntryName(name)) {
        if (!settled()) break;
        out.OnRefusedEntry(name);
        res = kRefusedEntry;
        break;
      }
      const bool is_dir = SzArEx_IsDir(db, i);
      const uint8_t* data = nullptr;
      size_t size = 0;
      // Files without data have no block.
      if (!is_dir && db->FileToFolder[i] != kNoFolder) {
        if (db->FileToFolder[i] != finishing && !finisher.Idle() && !settled()) break;
        res = blocks.FileData(i, &data, &size);
        if (res != SZ_OK) break;
      }
      // Folders below the destination: a reparse point among them would send
      // the entry outside it. Folders made or checked once are not asked again.
      bool linked = false;
      for (size_t j = root; j < full.size() && !linked; ++j) {
        if (!IsSeparator(full[j])) continue;
        std::u16string folder = full.substr(0, j);
        full[j] = u'\\';
        if (folders.count(folder)) continue;
        if (out.IsReparsePoint(folder)) {
          if (settled()) out.OnFailed(folder, FailedStep::kLink, 0);
          linked = true;
          break;
        }
        out.CreateFolder(folder);
        folders.insert(std::move(folder));
      }
      for (size_t j = root; j < full.size(); ++j)
        if (full[j] == u'/') full[j] = u'\\';
      out.OnEntry(size, SzBitWithVals_Check(&db->CRCs, i) != 0, db->CRCs.Vals ? db->CRCs.Vals[i] : 0);
      if (linked || out.IsReparsePoint(full)) {
        if (!linked && settled()) out.OnFailed(full, FailedStep::kLink, 0);
        res = kWriteFailed;
        break;
      }
      if (is_dir) {
        if (!folders.count(full)) {
          out.CreateFolder(full);
          folders.insert(full);
        }
        continue;
      }
      uint32_t error = 0;
      if (!out.CreateOutput(full, &error)) {
        if (!settled()) break;
        CreateErrorAction action =
            error == 0 ? CreateErrorAction::kFail : out.OnCreateError(full, error);
        if (action == CreateErrorAction::kSkip) continue;
        if (action != CreateErrorAction::kRetry || !out.CreateOutput(full, &error)) {
          out.OnFailed(full, FailedStep::kCreate, error);
          res = kWriteFailed;
          break;
        }
      }
      std::unique_ptr<IOutputFile> detached;
      if (finisher.Active() && size <= options.finish_limit) detached = out.Detach(full);
      if (detached) {
        const bool has_time = SzBitWithVals_Check(&db->MTime, i);
        const bool has_attributes = SzBitWithVals_Check(&db->Attribs, i);
        uint64_t time = 0;
        if (has_time) time = (uint64_t(db->MTime.Vals[i].High) << 32) | db->MTime.Vals[i].Low;
        if (db->FileToFolder[i] != kNoFolder) finishing = db->FileToFolder[i];
        res = finisher.Submit(std::move(detached), full, data, size, has_time, time,
                              has_attributes,
                              has_attributes ? WindowsAttributes(db->Attribs.Vals[i]) : 0);
        continue;
      }
      bool written = true;
      for (size_t done = 0; done < size && written;) {
        size_t piece = size - done < kWritePiece ? size - done : kWritePiece;
        written = out.Write(data + done, piece, &error);
        done += piece;
      }
      if (!written) {
        uint32_t ignored = 0;
        out.Close(&ignored);
        out.RemovePartial(full);
        if (settled()) out.OnFailed(full, FailedStep::kWrite, error);
        res = kWriteFailed;
        break;
      }
      if (SzBitWithVals_Check(&db->MTime, i)) {
        const CNtfsFileTime& t = db->MTime.Vals[i];
        out.SetModifiedTime((uint64_t(t.High) << 32) | t.Low);
      }
      if (SzBitWithVals_Check(&db->Attribs, i))
        out.SetAttributes(full, WindowsAttributes(db->Attribs.Vals[i]));
      if (!out.Close(&error)) {
        out.RemovePartial(full);
        if (settled()) out.OnFailed(full, FailedStep::kClose, error);
        res = kWriteFailed;
        break;
      }
      // Written while the detached files before it were finished: one of
      // them failing removes this one too (it comes after the failure).
      if (!settled()) {
        out.RemovePartial(full);
        break;
      }
      out.OnFileDone(full);
    }
    // After the last entry or a decoder error: the detached files before it.
    int reported = finisher.Report(0);
    if (reported != kOk) res = reported;
  } catch (const std::bad_alloc&) {
    res = kNoMemory;
  }
  return res;
}

}  // namespace

int ExtractArchive(IArchiveSource& source, const std::u16string& dest, IFileWriter& out,
                   const ExtractOptions& options) {
  CrcGenerateTable();
  SourceStream in;
  SourceStreamInit(&in, &source);
  CLookToRead2 look;
  LookToRead2_CreateVTable(&look, False);
  look.realStream = &in.vt;
  look.buf = static_cast<Byte*>(ISzAlloc_Alloc(&kHeap, kLookBufferSize));
  if (!look.buf) return SZ_ERROR_MEM;
  look.bufSize = kLookBufferSize;
  LookToRead2_INIT(&look);

  CSzArEx db;
  SzArEx_Init(&db);
  int res = SzArEx_Open(&db, &look.vt, &kHeap, &kHeap);
  ISzAlloc_Free(&kHeap, look.buf);
  if (res == SZ_OK) res = ExtractEntries(&db, source, dest, out, options);
  SzArEx_Free(&db, &kHeap);
  return res;
}

int ExtractArchive(const uint8_t* bytes, size_t size, const std::u16string& dest,
                   IFileWriter& out, const ExtractOptions& options) {
  MemorySource source(bytes, size);
  return ExtractArchive(source, dest, out, options);
}

}  // namespace sevenz
}  // namespace zin
