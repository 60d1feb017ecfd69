#include "portable7z.h"

#include <7z.h>
#include <7zCrc.h>

#include <cstdlib>
#include <cstring>
#include <new>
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

SRes MemRead(ISeekInStreamPtr pp, void* buf, size_t* size) {
  MemInStream* s = reinterpret_cast<MemInStream*>(const_cast<ISeekInStream*>(pp));
  size_t left = s->position < s->size ? s->size - s->position : 0;
  size_t n = *size < left ? *size : left;
  if (n) std::memcpy(buf, s->bytes + s->position, n);
  s->position += n;
  *size = n;
  return SZ_OK;
}

SRes MemSeek(ISeekInStreamPtr pp, Int64* pos, ESzSeek origin) {
  MemInStream* s = reinterpret_cast<MemInStream*>(const_cast<ISeekInStream*>(pp));
  Int64 base;
  switch (origin) {
    case SZ_SEEK_SET:
      base = 0;
      break;
    case SZ_SEEK_CUR:
      base = static_cast<Int64>(s->position);
      break;
    case SZ_SEEK_END:
      base = static_cast<Int64>(s->size);
      break;
    default:
      return 87;
  }
  Int64 target = base + *pos;
  if (target < 0) return 87;
  s->position = static_cast<size_t>(target);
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

void MemInStreamInit(MemInStream* s, const uint8_t* bytes, size_t size) {
  s->vt.Read = MemRead;
  s->vt.Seek = MemSeek;
  s->bytes = bytes;
  s->size = size;
  s->position = 0;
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

int ExtractArchive(ISeekInStreamPtr stream, const std::u16string& dest, IFileWriter& out) {
  CrcGenerateTable();
  CLookToRead2 look;
  LookToRead2_CreateVTable(&look, False);
  look.realStream = stream;
  look.buf = static_cast<Byte*>(ISzAlloc_Alloc(&kHeap, kLookBufferSize));
  if (!look.buf) return SZ_ERROR_MEM;
  look.bufSize = kLookBufferSize;
  LookToRead2_INIT(&look);

  CSzArEx db;
  SzArEx_Init(&db);
  int res = SzArEx_Open(&db, &look.vt, &kHeap, &kHeap);

  UInt32 block = 0xFFFFFFFF;
  Byte* block_buf = nullptr;
  size_t block_size = 0;
  std::u16string full;
  std::vector<UInt16> name16;
  std::unordered_set<std::u16string> folders;
  const size_t root = dest.size() + 1;

  // Out of memory anywhere in the loop (names, the writer's paths) ends it
  // with kNoMemory; the decoder reports its own allocation failures.
  try {
    for (UInt32 i = 0; res == SZ_OK && i < db.NumFiles; ++i) {
      size_t len = SzArEx_GetFileNameUtf16(&db, i, nullptr);
      if (name16.size() < len) name16.resize(len);
      SzArEx_GetFileNameUtf16(&db, i, name16.data());
      std::u16string name(name16.begin(), name16.begin() + (len ? len - 1 : 0));
      full.reserve(root + name.size() + 1);
      full.assign(dest).append(1, u'\\').append(name);
      if (!IsSafeEntryName(name)) {
        out.OnRefusedEntry(name);
        res = kRefusedEntry;
        break;
      }
      const bool is_dir = SzArEx_IsDir(&db, i);
      size_t offset = 0, size = 0;
      // Files without data have no block; asking the decoder for them would
      // drop the cached solid block.
      if (!is_dir && db.FileToFolder[i] != 0xFFFFFFFF) {
        res = SzArEx_Extract(&db, &look.vt, i, &block, &block_buf, &block_size, &offset, &size,
                             &kHeap, &kHeap);
        if (res != SZ_OK) break;
      }
      // Folders below the destination: a reparse point among them would send
      // the entry outside it. Folders made or checked once are not asked again.
      bool linked = false;
      for (size_t j = root; j < full.size() && !linked; ++j) {
        if (full[j] != u'/') continue;
        std::u16string folder = full.substr(0, j);
        full[j] = u'\\';
        if (folders.count(folder)) continue;
        if (out.IsReparsePoint(folder)) {
          out.OnFailed(folder, FailedStep::kLink, 0);
          linked = true;
          break;
        }
        out.CreateFolder(folder);
        folders.insert(std::move(folder));
      }
      for (size_t j = root; j < full.size(); ++j)
        if (full[j] == u'/') full[j] = u'\\';
      if (linked || out.IsReparsePoint(full)) {
        if (!linked) out.OnFailed(full, FailedStep::kLink, 0);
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
        CreateErrorAction action =
            error == 0 ? CreateErrorAction::kFail : out.OnCreateError(full, error);
        if (action == CreateErrorAction::kSkip) continue;
        if (action != CreateErrorAction::kRetry || !out.CreateOutput(full, &error)) {
          out.OnFailed(full, FailedStep::kCreate, error);
          res = kWriteFailed;
          break;
        }
      }
      const uint8_t* data = block_buf ? block_buf + offset : nullptr;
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
        out.OnFailed(full, FailedStep::kWrite, error);
        res = kWriteFailed;
        break;
      }
      if (SzBitWithVals_Check(&db.MTime, i)) {
        const CNtfsFileTime& t = db.MTime.Vals[i];
        out.SetModifiedTime((uint64_t(t.High) << 32) | t.Low);
      }
      if (SzBitWithVals_Check(&db.Attribs, i))
        out.SetAttributes(full, WindowsAttributes(db.Attribs.Vals[i]));
      if (!out.Close(&error)) {
        out.RemovePartial(full);
        out.OnFailed(full, FailedStep::kClose, error);
        res = kWriteFailed;
        break;
      }
      out.OnFileDone(full);
    }
  } catch (const std::bad_alloc&) {
    res = kNoMemory;
  }

  ISzAlloc_Free(&kHeap, block_buf);
  SzArEx_Free(&db, &kHeap);
  ISzAlloc_Free(&kHeap, look.buf);
  return res;
}

int ExtractArchive(const uint8_t* bytes, size_t size, const std::u16string& dest,
                   IFileWriter& out) {
  MemInStream s;
  MemInStreamInit(&s, bytes, size);
  return ExtractArchive(&s.vt, dest, out);
}

}  // namespace sevenz
}  // namespace zin
