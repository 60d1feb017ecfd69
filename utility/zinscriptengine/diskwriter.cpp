#include "diskwriter.h"

#include "cvybaselog.h"
#include "diskoutput.h"
#include "extractrecords.h"
#include "reparsepath.h"
#include "strconv.h"
#include "win32util.h"

namespace zin {
namespace extract {
namespace {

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

std::wstring Upper(std::wstring s) {
  if (!s.empty()) ::CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

// The names (long and short, in capitals) of the reparse points in folder;
// none when it cannot be listed.
std::optional<std::unordered_set<std::wstring>> ListReparsePoints(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  UniqueFind find(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoStandard, &fd,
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

}  // namespace

void DiskWriter::CreateFolder(const std::u16string& path) {
  ::CreateDirectoryW(W(path).c_str(), nullptr);
}

// CREATE_ALWAYS fails on a read-only file: clear the attribute and try again.
// (Trying first saves a path lookup per file, which is costly under Wine.)
bool DiskWriter::CreateOutput(const std::u16string& path, uint32_t* error) {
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

bool DiskWriter::Write(const uint8_t* data, size_t size, uint32_t* error) {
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
void DiskWriter::SetModifiedTime(uint64_t filetime) {
  pending_time_ = true;
  time_ = filetime;
}

void DiskWriter::SetAttributes(const std::u16string& path, uint32_t attributes) {
  pending_attributes_ = true;
  attributes_ = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  path_ = path;
}

bool DiskWriter::Close(uint32_t* error) {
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

sevenz::CreateErrorAction DiskWriter::OnCreateError(const std::u16string& path, uint32_t error) {
  using sevenz::CreateErrorAction;
  if (!on_create_error_ || !on_create_error_->valid()) return CreateErrorAction::kFail;
  switch (on_create_error_->Call(W(path), error)) {
    case 0: return CreateErrorAction::kRetry;
    case 1: return CreateErrorAction::kSkip;
    default: return CreateErrorAction::kFail;
  }
}

void DiskWriter::OnFileDone(const std::u16string& path) {
  if (on_done_) on_done_->Call(W(path));
}

void DiskWriter::OnRefusedEntry(const std::u16string& name) {
  DebugRecord(kRefusedRecord, kFun, W(name));
}

// The loop asks for every folder from the destination down and for every
// file. A check per path costs a file system query each under Wine (as
// much as writing a small file), so each folder is listed once and the
// reparse points in it are kept; a folder that cannot be listed is asked
// path by path.
bool DiskWriter::IsReparsePoint(const std::u16string& path) {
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

void DiskWriter::RemovePartial(const std::u16string& path) {
  std::wstring p = W(path);
  // A read-only attribute may already have been applied at close.
  ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!::DeleteFileW(p.c_str())) {
    DWORD e = ::GetLastError();
    DebugRecord(kPartialLeftRecord, kFun, p, static_cast<int>(e));
    ZIN_LOG("incomplete file {} could not be removed, error {}", WideToAnsi(p), e);
  }
}

void DiskWriter::OnFailed(const std::u16string& path, sevenz::FailedStep step, uint32_t error) {
  std::wstring p = W(path);
  if (step == sevenz::FailedStep::kLink) {
    DebugRecord(kLinkRecord, kFun, p);
    ZIN_LOG("{} is a link or junction below the destination, extraction refused", WideToAnsi(p));
    return;
  }
  const wchar_t* what = step == sevenz::FailedStep::kCreate  ? L"creating"
                        : step == sevenz::FailedStep::kWrite ? L"writing"
                                                             : L"closing";
  const wchar_t* why = Reason(error);
  DebugRecord(kFileFailedRecord, kFun, what, p, why, static_cast<int>(error));
  ZIN_LOG("{} {} failed: {} (error {})", WideToAnsi(what), WideToAnsi(p), WideToAnsi(why), error);
}

bool DiskWriter::Open(const std::wstring& p) {
  file_.reset(::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  // CREATE_ALWAYS tells a file it truncated by ERROR_ALREADY_EXISTS.
  made_new_ = file_ && ::GetLastError() != ERROR_ALREADY_EXISTS;
  return static_cast<bool>(file_);
}

// Only a new file: removing it after a failure before it loses nothing.
std::unique_ptr<sevenz::IOutputFile> DiskWriter::Detach(const std::u16string& path) {
  if (!file_ || !made_new_) return nullptr;
  made_new_ = false;
  return std::unique_ptr<sevenz::IOutputFile>(new OutputFile(std::move(file_), W(path)));
}

}  // namespace extract
}  // namespace zin
