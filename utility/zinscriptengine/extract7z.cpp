// Host API group: payload extraction (Lua_UnCompress7z).
#include <windows.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <7zTypes.h>

#include "cvybaselog.h"
#include "hostapi.h"
#include "hostargs.h"
#include "hostrecords.h"
#include "portable7z.h"
#include "reparsepath.h"
#include "strconv.h"
#include "unattended.h"
#include "win32util.h"
#include "winhandles.h"

namespace {

using zin::U16;
using zin::W;

constexpr const wchar_t kFun[] = L"Lua_UnCompress7z";
constexpr const wchar_t kArgCountRecord[] =
    L"Fun:%s, Description: expects 2 to 5 arguments, got %d!\r\n";
constexpr const wchar_t kStartRecord[] = L"UnCompress %s to %s .\r\n";
constexpr const wchar_t kFailedRecord[] = L"Fun:%s, Description: UnCompress failed.!\r\n";
constexpr const wchar_t kSuccessRecord[] = L"UnCompress successful.\r\n";
constexpr const wchar_t kLinkRecord[] =
    L"Fun:%s, Description: %s is a reparse point below the destination, refused!\r\n";
constexpr const wchar_t kFileFailedRecord[] =
    L"Fun:%s, Description: %s %s failed: %s (error %d)!\r\n";
constexpr const wchar_t kPartialLeftRecord[] =
    L"Fun:%s, Description: incomplete file %s could not be removed (error %d)!\r\n";
constexpr const wchar_t kRefusedRecord[] =
    L"Fun:%s, Description: entry %s leaves the destination folder, refused!\r\n";

// Why a file could not be created or written, as a user can act on it.
const wchar_t* Reason(uint32_t error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return L"disk full";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return L"access denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return L"in use by another program";
    case ERROR_PATH_NOT_FOUND:
      return L"folder missing";
    default:
      return L"system error";
  }
}

// Folders and files on disk; the script callbacks decide about files that
// cannot be created.
class DiskWriter : public zin::sevenz::IFileWriter {
 public:
  // Either callback may be null.
  DiskWriter(zin::host::Callback* on_done, zin::host::Callback* on_create_error)
      : on_done_(on_done), on_create_error_(on_create_error) {}

  void CreateFolder(const std::u16string& path) override {
    ::CreateDirectoryW(W(path).c_str(), nullptr);
  }

  // CREATE_ALWAYS fails on a read-only file: clear the attribute and try again.
  // (Trying first saves a path lookup per file, which is costly under Wine.)
  bool CreateOutput(const std::u16string& path, uint32_t* error) override {
    std::wstring p = W(path);
    pending_time_ = pending_attributes_ = false;
    if (Open(p)) return true;
    DWORD e = ::GetLastError();
    if (e == ERROR_ACCESS_DENIED) {
      DWORD attr = ::GetFileAttributesW(p.c_str());
      if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) &&
          !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
        ::SetFileAttributesW(p.c_str(), attr & ~FILE_ATTRIBUTE_READONLY);
        if (Open(p)) return true;
        e = ::GetLastError();
      }
    }
    *error = e;
    return false;
  }

  bool Write(const uint8_t* data, size_t size, uint32_t* error) override {
    DWORD written = 0;
    if (::WriteFile(file_.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
        written == size)
      return true;
    // A short write without an error code is a full disk.
    DWORD e = ::GetLastError();
    *error = e ? e : ERROR_DISK_FULL;
    return false;
  }

  // The stored time and attributes are applied together through the open
  // handle when the file is closed (one call instead of SetFileTime plus a
  // SetFileAttributesW that opens the file again by name).
  void SetModifiedTime(uint64_t filetime) override {
    pending_time_ = true;
    time_ = filetime;
  }

  void SetAttributes(const std::u16string& path, uint32_t attributes) override {
    pending_attributes_ = true;
    attributes_ = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    path_ = path;
  }

  bool Close(uint32_t* error) override {
    bool attributes_done = !pending_attributes_;
    if (pending_time_ || pending_attributes_) {
      FILE_BASIC_INFO info = {};  // zero fields stay unchanged
      if (pending_time_) info.LastWriteTime.QuadPart = static_cast<LONGLONG>(time_);
      if (pending_attributes_) info.FileAttributes = attributes_;
      if (::SetFileInformationByHandle(file_.get(), FileBasicInfo, &info, sizeof info)) {
        attributes_done = true;
      } else if (pending_time_) {
        FILETIME ft;
        ft.dwLowDateTime = static_cast<DWORD>(time_);
        ft.dwHighDateTime = static_cast<DWORD>(time_ >> 32);
        ::SetFileTime(file_.get(), nullptr, nullptr, &ft);
      }
    }
    HANDLE h = file_.release();
    bool closed = ::CloseHandle(h) != 0;
    if (!closed) *error = ::GetLastError();
    if (!attributes_done) ::SetFileAttributesW(W(path_).c_str(), attributes_);
    pending_time_ = pending_attributes_ = false;
    return closed;
  }

  zin::sevenz::CreateErrorAction OnCreateError(const std::u16string& path,
                                               uint32_t error) override {
    using zin::sevenz::CreateErrorAction;
    if (!on_create_error_ || !on_create_error_->valid()) return CreateErrorAction::kFail;
    switch (on_create_error_->Call(W(path), error)) {
      case 0: return CreateErrorAction::kRetry;
      case 1: return CreateErrorAction::kSkip;
      default: return CreateErrorAction::kFail;
    }
  }

  void OnFileDone(const std::u16string& path) override {
    if (on_done_) on_done_->Call(W(path));
  }

  void OnRefusedEntry(const std::u16string& name) override {
    zin::DebugRecord(kRefusedRecord, kFun, W(name));
  }

  // The loop asks for every folder from the destination down and for every
  // file. A check per path costs a file system query each under Wine (as
  // much as writing a small file), so each folder is listed once and the
  // reparse points in it are kept; a folder that cannot be listed is asked
  // path by path.
  bool IsReparsePoint(const std::u16string& path) override {
    std::wstring p = W(path);
    size_t cut = p.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut + 1 == p.size()) return zin::IsReparsePoint(p);
    std::wstring folder = Upper(p.substr(0, cut));
    auto it = links_.find(folder);
    if (it == links_.end()) {
      std::optional<std::unordered_set<std::wstring>> listed = ListReparsePoints(p.substr(0, cut));
      if (!listed) return zin::IsReparsePoint(p);
      it = links_.emplace(folder, std::move(*listed)).first;
    }
    return it->second.count(Upper(p.substr(cut + 1))) != 0;
  }

  void RemovePartial(const std::u16string& path) override {
    std::wstring p = W(path);
    // A read-only attribute may already have been applied at close.
    ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::DeleteFileW(p.c_str())) {
      DWORD e = ::GetLastError();
      zin::DebugRecord(kPartialLeftRecord, kFun, p, static_cast<int>(e));
      ZIN_LOG("incomplete file {} could not be removed, error {}", zin::WideToAnsi(p), e);
    }
  }

  void OnFailed(const std::u16string& path, zin::sevenz::FailedStep step,
                uint32_t error) override {
    std::wstring p = W(path);
    if (step == zin::sevenz::FailedStep::kLink) {
      zin::DebugRecord(kLinkRecord, kFun, p);
      ZIN_LOG("{} is a link or junction below the destination, extraction refused",
              zin::WideToAnsi(p));
      return;
    }
    const wchar_t* what = step == zin::sevenz::FailedStep::kCreate  ? L"creating"
                          : step == zin::sevenz::FailedStep::kWrite ? L"writing"
                                                                    : L"closing";
    const wchar_t* why = Reason(error);
    zin::NoteWriteError(error);
    zin::DebugRecord(kFileFailedRecord, kFun, what, p, why, static_cast<int>(error));
    ZIN_LOG("{} {} failed: {} (error {})", zin::WideToAnsi(what), zin::WideToAnsi(p),
            zin::WideToAnsi(why), error);
  }

 private:
  zin::host::Callback* on_done_;
  zin::host::Callback* on_create_error_;
  bool Open(const std::wstring& p) {
    file_.reset(::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file_);
  }

  static std::wstring Upper(std::wstring s) {
    if (!s.empty()) ::CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
    return s;
  }

  // The names (long and short, in capitals) of the reparse points in folder;
  // none when it cannot be listed.
  static std::optional<std::unordered_set<std::wstring>> ListReparsePoints(
      const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    zin::UniqueFind find(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoStandard, &fd,
                                            FindExSearchNameMatch, nullptr, 0));
    if (!find) return std::nullopt;
    std::unordered_set<std::wstring> names;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
      names.insert(Upper(fd.cFileName));
      if (fd.cAlternateFileName[0]) names.insert(Upper(fd.cAlternateFileName));
    } while (::FindNextFileW(find.get(), &fd));
    return names;
  }

  std::unordered_map<std::wstring, std::unordered_set<std::wstring>> links_;
  zin::UniqueFile file_;
  bool pending_time_ = false, pending_attributes_ = false;
  uint64_t time_ = 0;
  uint32_t attributes_ = 0;
  std::u16string path_;
};

// The archive file, read at offsets so that every decoding thread keeps
// its own position on the one handle.
class FileSource : public zin::sevenz::IArchiveSource {
 public:
  FileSource(HANDLE file, uint64_t size) : file_(file), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, uint8_t* buf, size_t size, size_t* got) override {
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

 private:
  HANDLE file_;
  uint64_t size_;
};

// Where the bytes at p of this module's image lie in its file: the section
// that holds them, when they lie wholly inside its stored part.
bool ImageFileOffset(HMODULE module, const void* p, size_t size, uint64_t* offset) {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const uint8_t* at = static_cast<const uint8_t*>(p);
  if (at < base) return false;
  uint64_t rva = static_cast<uint64_t>(at - base);
  const IMAGE_SECTION_HEADER* sec = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++sec) {
    uint64_t start = sec->VirtualAddress, stored = sec->SizeOfRawData;
    if (rva >= start && rva + size <= start + stored) {
      *offset = sec->PointerToRawData + (rva - start);
      return true;
    }
  }
  return false;
}

// The resource read from the program's file rather than through its mapped
// image: pages of the image that are never touched stay out of the working
// set. Null when the file cannot be read or does not hold the same bytes.
class ImageFileSource : public zin::sevenz::IArchiveSource {
 public:
  static std::unique_ptr<ImageFileSource> Open(HMODULE module, const uint8_t* bytes, size_t size) {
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
    zin::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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

  uint64_t Size() const override { return size_; }

  bool ReadAt(uint64_t offset, uint8_t* buf, size_t size, size_t* got) override {
    if (!Raw(offset, buf, size, got)) return false;
    // Undo the stored exchange of bytes 0 and 1 (the mapped image has them).
    for (uint64_t k = offset; k < 2 && k < offset + *got; ++k) buf[k - offset] = bytes_[1 - k];
    return true;
  }

 private:
  ImageFileSource(zin::UniqueFile file, uint64_t base, const uint8_t* bytes, size_t size)
      : file_(std::move(file)), reader_(file_.get(), base + size), base_(base), bytes_(bytes),
        size_(size) {}

  bool Raw(uint64_t offset, uint8_t* buf, size_t size, size_t* got) {
    *got = 0;
    if (offset >= size_) return true;
    if (size > size_ - offset) size = static_cast<size_t>(size_ - offset);
    return reader_.ReadAt(base_ + offset, buf, size, got);
  }

  zin::UniqueFile file_;
  FileSource reader_;
  uint64_t base_;
  const uint8_t* bytes_;
  size_t size_;
};

// Decoding threads: as many as the processors this process may run on
// (its affinity mask, so a restricted start such as taskset is honoured),
// at most kMaxThreads, and fewer when memory is short. Blocks decoded ahead
// may hold up to kMemoryBudget: with less, four cores wait on the budget.
// ZIN_EXTRACT_THREADS=n sets the number (1: everything on the calling thread).
constexpr unsigned kMaxThreads = 8;
constexpr size_t kMemoryBudget = size_t(96) << 20;

zin::sevenz::ExtractOptions DecodingOptions() {
  zin::sevenz::ExtractOptions o;
  unsigned threads = 0;
  wchar_t forced[16];
  DWORD n = ::GetEnvironmentVariableW(L"ZIN_EXTRACT_THREADS", forced, 16);
  if (n > 0 && n < 16) threads = static_cast<unsigned>(std::wcstoul(forced, nullptr, 10));
  if (threads == 0) {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
      for (; process; process &= process - 1) ++threads;
    if (threads == 0) threads = 1;
  }
  if (threads > kMaxThreads) threads = kMaxThreads;
  o.memory_budget = kMemoryBudget;
  MEMORYSTATUSEX mem = {sizeof mem};
  if (::GlobalMemoryStatusEx(&mem) && mem.ullAvailPhys / 4 < o.memory_budget) {
    o.memory_budget = static_cast<size_t>(mem.ullAvailPhys / 4);
    if (o.memory_budget < (size_t(16) << 20)) threads = 1;
  }
  // The calling thread writes the files and decodes when nobody is ahead.
  o.workers = threads > 1 ? threads : 0;
  // Below the window's thread, so that the window stays responsive.
  o.on_worker_start = [] { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); };
  return o;
}

// Resource mode: the "_7Z" resource read in place, from the program's file
// or else through its image; its first two bytes are stored exchanged and
// are exchanged back as they are read.
// Returns false (with its record) when it cannot be loaded.
bool ExtractResource(lua_State* L, const std::wstring& dest, zin::sevenz::IFileWriter& out,
                     int* code) {
  std::wstring name;
  const wchar_t* id;
  if (zin::host::IsNumberArg(L, 1)) {
    id = MAKEINTRESOURCEW(static_cast<WORD>(zin::host::IntArg(L, 1) & 0xFFFF));
  } else {
    name = zin::host::TextArg(L, 1);
    id = name.c_str();
  }
  HMODULE self = ::GetModuleHandleW(nullptr);
  zin::ResourceBytes bytes = zin::LoadResourceBytes(self, id, L"_7Z");
  if (!bytes.data) {
    zin::DebugRecord(zin::rec::kLoadResourceFailed, kFun);
    return false;
  }
  if (!IS_INTRESOURCE(id)) zin::DebugRecord(kStartRecord, name, dest);
  size_t size = bytes.size;
  const uint8_t* stored = static_cast<const uint8_t*>(bytes.data);
  std::unique_ptr<ImageFileSource> from_file = ImageFileSource::Open(self, stored, size);
  zin::sevenz::MemorySource in_memory(stored, size, true);
  zin::sevenz::IArchiveSource& source =
      from_file ? static_cast<zin::sevenz::IArchiveSource&>(*from_file) : in_memory;
  *code = zin::sevenz::ExtractArchive(source, U16(dest), out, DecodingOptions());
  return true;
}

// File mode: the archive file opened for reading.
bool ExtractFile(lua_State* L, const std::wstring& dest, zin::sevenz::IFileWriter& out,
                 int* code) {
  std::wstring path = zin::host::PathArg(L, 1);
  if (!::PathFileExistsW(path.c_str())) {
    zin::DebugRecord(zin::rec::kNotExists, kFun, path);
    return false;
  }
  zin::DebugRecord(kStartRecord, path, dest);
  zin::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !::GetFileSizeEx(file.get(), &size)) {
    *code = SZ_ERROR_READ;
    return true;
  }
  FileSource source(file.get(), static_cast<uint64_t>(size.QuadPart));
  *code = zin::sevenz::ExtractArchive(source, U16(dest), out, DecodingOptions());
  return true;
}

// Lua_UnCompress7z(archive, destination [, fromFile [, onFileDone [, onCreateError]]])
int Lua_UnCompress7z(lua_State* L) {
  int n = lua_gettop(L);
  if (n < 2 || n > 5) return zin::host::FailResult(L, kArgCountRecord, kFun, n);
  // Callbacks come from the top: a function in the fifth place, then one in
  // the fourth; with four arguments a function in the fourth place.
  std::optional<zin::host::Callback> on_create_error, on_done;
  if (n == 5 && lua_type(L, 5) == LUA_TFUNCTION) {
    on_create_error.emplace(L);
    if (lua_type(L, 4) == LUA_TFUNCTION) on_done.emplace(L);
  } else if (n == 4 && lua_type(L, 4) == LUA_TFUNCTION) {
    on_done.emplace(L);
  }

  std::wstring dest = zin::host::PathArg(L, 2);
  if (!::PathFileExistsW(dest.c_str())) {
    lua_settop(L, n);
    return zin::host::FailResult(L, zin::rec::kNotExists, kFun, dest);
  }
  DiskWriter out(on_done ? &*on_done : nullptr, on_create_error ? &*on_create_error : nullptr);
  const bool from_file = n >= 3 && lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3);
  int code = 0;
  bool started = from_file ? ExtractFile(L, dest, out, &code) : ExtractResource(L, dest, out, &code);
  lua_settop(L, n);
  if (!started) return zin::host::BoolResult(L, false);
  if (code == zin::sevenz::kOk) {
    zin::DebugRecord(kSuccessRecord);
  } else {
    zin::DebugRecord(kFailedRecord, kFun);
  }
  return zin::host::BoolResult(L, code == zin::sevenz::kOk);
}

}  // namespace

const HostFunction kExtractApi[] = {{"Lua_UnCompress7z", Lua_UnCompress7z}, {nullptr, nullptr}};
