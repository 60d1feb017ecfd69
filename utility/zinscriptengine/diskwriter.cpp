#include "diskwriter.h"

#include <optional>

#include "cvybaselog.h"
#include "diskoutput.h"
#include "extractrecords.h"
#include "reparsepath.h"
#include "strconv.h"
#include "unattended.h"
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
    case ERROR_CANCELLED:
      return L"the install was cancelled";
    default:
      return L"system error";
  }
}

std::wstring Upper(std::wstring s) {
  if (!s.empty()) ::CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

using Listing = std::unordered_map<std::wstring, uint32_t>;

// The names (long and short, in capitals) and attributes of what folder
// holds; none when it cannot be listed. A missing folder holds nothing.
std::optional<Listing> ListFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  UniqueFind find(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoStandard, &fd,
                                     FindExSearchNameMatch, nullptr, 0));
  Listing names;
  if (!find) {
    DWORD e = ::GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return names;
    return std::nullopt;
  }
  do {
    if (fd.cFileName[0] == L'.' &&
        (!fd.cFileName[1] || (fd.cFileName[1] == L'.' && !fd.cFileName[2])))
      continue;
    names[Upper(fd.cFileName)] = fd.dwFileAttributes;
    if (fd.cAlternateFileName[0]) names[Upper(fd.cAlternateFileName)] = fd.dwFileAttributes;
  } while (::FindNextFileW(find.get(), &fd));
  return names;
}

// Whether the file at p may be replaced: opened for writing and deleting
// without truncating it (a program holding it without sharing writes or
// deletion keeps it, as it would keep it from being moved or renamed over).
// A read-only file is made writable first; *cleared tells so.
DWORD ProbeWritable(const std::wstring& p, uint32_t attributes, bool* cleared) {
  *cleared = false;
  for (int i = 0; i < 2; ++i) {
    UniqueFile f(::CreateFileW(p.c_str(), GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f) return 0;
    DWORD e = ::GetLastError();
    if (e != ERROR_ACCESS_DENIED || !(attributes & FILE_ATTRIBUTE_READONLY) || *cleared) return e;
    if (!::SetFileAttributesW(p.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return e;
    *cleared = true;
  }
  return ERROR_ACCESS_DENIED;
}

bool DeleteFileAnyway(const std::wstring& p) {
  DWORD a = ::GetFileAttributesW(p.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
    ::SetFileAttributesW(p.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
  return ::DeleteFileW(p.c_str()) != 0;
}

std::wstring FolderPart(const std::wstring& p) {
  size_t cut = p.find_last_of(L'\\');
  return cut == std::wstring::npos ? std::wstring() : p.substr(0, cut);
}

}  // namespace

// Each folder is listed once and the listing kept up to date with what the
// writer makes: a query per path costs a file system call each under Wine
// (as much as writing a small file). A folder that cannot be listed is
// asked path by path.
DiskWriter::Seen DiskWriter::Lookup(const std::wstring& p) {
  Seen s;
  size_t cut = p.find_last_of(L'\\');
  if (cut != std::wstring::npos && cut + 1 < p.size()) {
    const std::wstring& folder = FolderKey(p, cut);
    auto it = listed_.find(folder);
    if (it == listed_.end()) {
      std::optional<Listing> listed = ListFolder(p.substr(0, cut));
      if (listed) it = listed_.emplace(folder, std::move(*listed)).first;
    }
    if (it != listed_.end()) {
      auto name = it->second.find(NameKey(p, cut));
      if (name != it->second.end()) {
        s.exists = true;
        s.attributes = name->second;
      }
      return s;
    }
  }
  DWORD a = ::GetFileAttributesW(p.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) {
    s.exists = true;
    s.attributes = a;
  }
  return s;
}

// A file's path comes several times in a row (the link check, the
// creation, the listing's update) and a folder's files come together: the
// last folder and the last path keep their capitals.
const std::wstring& DiskWriter::FolderKey(const std::wstring& p, size_t cut) {
  if (key_folder_of_.size() != cut || p.compare(0, cut, key_folder_of_) != 0) {
    key_folder_of_.assign(p, 0, cut);
    key_folder_ = Upper(key_folder_of_);
  }
  return key_folder_;
}

const std::wstring& DiskWriter::NameKey(const std::wstring& p, size_t cut) {
  if (key_path_of_ != p) {
    key_path_of_ = p;
    key_name_ = Upper(p.substr(cut + 1));
  }
  return key_name_;
}

void DiskWriter::Remember(const std::wstring& p, uint32_t attributes) {
  size_t cut = p.find_last_of(L'\\');
  if (cut == std::wstring::npos) return;
  auto it = listed_.find(FolderKey(p, cut));
  if (it != listed_.end()) it->second[NameKey(p, cut)] = attributes;
  // A folder this writer made holds nothing yet: it is never listed.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) listed_.emplace(Upper(p), Listing());
}

void DiskWriter::Forget(const std::wstring& p) {
  size_t cut = p.find_last_of(L'\\');
  if (cut == std::wstring::npos) return;
  auto it = listed_.find(FolderKey(p, cut));
  if (it != listed_.end()) it->second.erase(NameKey(p, cut));
}

bool DiskWriter::EntryOf(const std::wstring& p, bool folder, bool there,
                         installrec::Entry* e) const {
  if (!tx_ || !tx_->Relative(p, &e->path)) return false;
  e->folder = folder;
  e->existed = tx_->Existed(e->path, there);
  e->size = folder ? 0 : entry_size_;
  e->has_crc = !folder && entry_has_crc_;
  e->crc = e->has_crc ? entry_crc_ : 0;
  return true;
}

void DiskWriter::OnEntry(uint64_t size, bool has_crc, uint32_t crc) {
  entry_size_ = size;
  entry_has_crc_ = has_crc;
  entry_crc_ = crc;
}

void DiskWriter::CreateFolder(const std::u16string& path) {
  std::wstring p = W(path);
  Seen s = Lookup(p);
  installrec::Entry e;
  const bool journaled = EntryOf(p, true, s.exists, &e);
  if (s.exists) {
    if (journaled && (s.attributes & FILE_ATTRIBUTE_DIRECTORY))
      tx_->Append(installjournal::KeepLine(e));
    return;
  }
  // Not journaled, not made: the files below it then fail.
  if (journaled && !tx_->Append(installjournal::NewLine(e))) return;
  if (::CreateDirectoryW(p.c_str(), nullptr)) Remember(p, FILE_ATTRIBUTE_DIRECTORY);
}

// A file that is there is moved aside, never truncated: writing into it
// would also write into every other name it has. One that cannot be moved
// (in use) fails here, where the script's callback may decide.
bool DiskWriter::CreateOutput(const std::u16string& path, uint32_t* error) {
  std::wstring p = W(path);
  pending_time_ = pending_attributes_ = false;
  aside_.clear();
  aside_in_tx_ = false;
  swap_.clear();
  restore_attributes_.reset();
  open_path_ = p;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Seen s = Lookup(p);
    installrec::Entry e;
    const bool journaled = EntryOf(p, false, s.exists, &e);
    if (s.exists) {
      if (s.attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *error = ERROR_ACCESS_DENIED;
        return false;
      }
      bool cleared = false;
      if (DWORD w = ProbeWritable(p, s.attributes, &cleared)) {
        *error = w;
        return false;
      }
      uint32_t k = journaled ? tx_->NextAside() : next_aside_++;
      std::wstring aside = journaled ? tx_->AsidePath(k)
                                     : FolderPart(p) + L"\\" + W(installjournal::TempName(k));
      if (journaled && !tx_->Append(installjournal::ReplaceLine(k, e))) {
        *error = ERROR_WRITE_FAULT;
        return false;
      }
      // The old file keeps its path (and a second name aside) until the new
      // one is renamed over it. Without hard links (FAT) or a swap file it
      // is moved aside, and the new one written at the path.
      if (journaled && ::CreateHardLinkW(aside.c_str(), p.c_str(), nullptr)) {
        std::wstring temp = tx_->SwapPath(k);
        if (Open(temp)) {
          aside_ = aside;
          aside_of_ = p;
          aside_in_tx_ = true;
          swap_ = temp;
          open_path_ = temp;
          if (cleared) restore_attributes_ = s.attributes;
          return true;
        }
        ::DeleteFileW(aside.c_str());
      }
      if (::MoveFileExW(p.c_str(), aside.c_str(), 0)) {
        aside_ = aside;
        aside_of_ = p;
        aside_in_tx_ = journaled;
        // Put back as it was, should it go back.
        if (cleared) ::SetFileAttributesW(aside.c_str(), s.attributes);
      } else {
        DWORD m = ::GetLastError();
        // Gone since the folder was listed: written as a new file.
        if (m != ERROR_FILE_NOT_FOUND) {
          *error = m;
          return false;
        }
        if (journaled && !tx_->Append(installjournal::NewLine(e))) {
          *error = ERROR_WRITE_FAULT;
          return false;
        }
      }
      Forget(p);
    } else if (journaled && !tx_->Append(installjournal::NewLine(e))) {
      *error = ERROR_WRITE_FAULT;
      return false;
    }
    if (Open(p)) {
      Remember(p, FILE_ATTRIBUTE_NORMAL);
      return true;
    }
    DWORD o = ::GetLastError();
    if ((o == ERROR_FILE_EXISTS || o == ERROR_ALREADY_EXISTS) && aside_.empty() && attempt == 0) {
      // Made by someone else since the folder was listed: not this run's
      // (K cancels the N for the rollback), and replaced as any file there.
      if (journaled) tx_->Append(installjournal::KeepLine(e));
      DWORD a = ::GetFileAttributesW(p.c_str());
      Remember(p, a == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : a);
      continue;
    }
    // The replaced file goes back where it was.
    if (!aside_.empty() && ::MoveFileExW(aside_.c_str(), p.c_str(), 0)) {
      Remember(p, FILE_ATTRIBUTE_NORMAL);
      aside_.clear();
    }
    *error = o;
    return false;
  }
  *error = ERROR_FILE_EXISTS;
  return false;
}

bool DiskWriter::Write(const uint8_t* data, size_t size, uint32_t* error) {
  return WriteOutput(file_.get(), data, size, error);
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
  bool attributes_done =
      StampOutput(file_.get(), pending_time_, time_, pending_attributes_, attributes_);
  HANDLE h = file_.release();
  bool closed = ::CloseHandle(h) != 0;
  if (!closed) *error = ::GetLastError();
  if (!attributes_done) ::SetFileAttributesW(open_path_.c_str(), attributes_);
  pending_time_ = pending_attributes_ = false;
  if (closed && !swap_.empty()) return Swap(error);
  return closed;
}

// One rename replaces the old file: the path holds the old file or the new
// one, never none or a part.
bool DiskWriter::Swap(uint32_t* error) {
  const std::wstring& p = aside_of_;
  DWORD e = 0;
  if (!tx::SwapInto(swap_, p, aside_, &e)) {
    *error = e;
    return false;
  }
  swap_.clear();
  open_path_ = p;
  // The aside is the old file alone now: its attributes as they were.
  if (restore_attributes_) ::SetFileAttributesW(aside_.c_str(), *restore_attributes_);
  restore_attributes_.reset();
  return true;
}

sevenz::CreateErrorAction DiskWriter::OnCreateError(const std::u16string& path, uint32_t error) {
  using sevenz::CreateErrorAction;
  if (!on_create_error_ || !on_create_error_->valid()) return CreateErrorAction::kFail;
  // The callback may move or remove the file: it is looked at again.
  Forget(W(path));
  size_t cut = W(path).find_last_of(L'\\');
  if (cut != std::wstring::npos) listed_.erase(FolderKey(W(path), cut));
  switch (on_create_error_->Call(W(path), error)) {
    case 0: return CreateErrorAction::kRetry;
    case 1: return CreateErrorAction::kSkip;
    default: return CreateErrorAction::kFail;
  }
}

// The replaced file goes once the new one is done, not at its close: a
// failed write is closed before it is removed, and the removal puts the
// replaced file back. A transaction keeps it until its commit.
void DiskWriter::OnFileDone(const std::u16string& path) {
  if (!aside_.empty() && W(path) == aside_of_) {
    if (!aside_in_tx_ && !DeleteFileAnyway(aside_))
      ZIN_LOG("replaced file {} could not be removed, error {}", WideToAnsi(aside_),
              ::GetLastError());
    aside_.clear();
  }
  if (on_done_) on_done_->Call(W(path));
}

void DiskWriter::OnRefusedEntry(const std::u16string& name) {
  DebugRecord(kRefusedRecord, kFun, W(name));
}

bool DiskWriter::IsReparsePoint(const std::u16string& path) {
  std::wstring p = W(path);
  size_t cut = p.find_last_of(L'\\');
  if (cut == std::wstring::npos || cut + 1 == p.size()) return zin::IsReparsePoint(p);
  Seen s = Lookup(p);
  if (!s.exists) return false;
  if (s.attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  if (s.attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  // Only a file that is there is opened: a fresh folder costs nothing.
  const std::wstring& folder = FolderKey(p, cut);
  auto it = final_.find(folder);
  if (it == final_.end()) it = final_.emplace(folder, FinalPath(p.substr(0, cut))).first;
  return IsLinkedFile(p, it->second);
}

void DiskWriter::RemovePartial(const std::u16string& path) {
  std::wstring p = W(path);
  if (!swap_.empty() && p == aside_of_) {
    // Not renamed in: the old file is still at its path; its link aside goes.
    ::SetFileAttributesW(swap_.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::DeleteFileW(swap_.c_str()))
      ZIN_LOG("incomplete file {} could not be removed, error {}", WideToAnsi(swap_), ::GetLastError());
    // (Only while the path still has it: else the aside is its one copy, for the rollback.)
    if (::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES) ::DeleteFileW(aside_.c_str());
    if (restore_attributes_) ::SetFileAttributesW(p.c_str(), *restore_attributes_);
    swap_.clear();
    aside_.clear();
    restore_attributes_.reset();
    return;
  }
  // A read-only attribute may already have been applied at close.
  ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!::DeleteFileW(p.c_str())) {
    DWORD e = ::GetLastError();
    DebugRecord(kPartialLeftRecord, kFun, p, static_cast<int>(e));
    ZIN_LOG("incomplete file {} could not be removed, error {}", WideToAnsi(p), e);
    return;
  }
  Forget(p);
  // The file it was to replace goes back (a detached file replaced none;
  // it may be removed after later files were made).
  if (!aside_.empty() && p == aside_of_) {
    if (::MoveFileExW(aside_.c_str(), p.c_str(), 0))
      Remember(p, FILE_ATTRIBUTE_NORMAL);
    else
      ZIN_LOG("replaced file {} could not be put back from {}, error {}", WideToAnsi(p),
              WideToAnsi(aside_), ::GetLastError());
    aside_.clear();
  }
}

void DiskWriter::OnFailed(const std::u16string& path, sevenz::FailedStep step, uint32_t error) {
  std::wstring p = W(path);
  if (step == sevenz::FailedStep::kLink) {
    DebugRecord(kLinkRecord, kFun, p);
    ZIN_LOG("{} is a link, junction or hard link below the destination, extraction refused",
            WideToAnsi(p));
    return;
  }
  const wchar_t* what = step == sevenz::FailedStep::kCreate  ? L"creating"
                        : step == sevenz::FailedStep::kWrite ? L"writing"
                                                             : L"closing";
  const wchar_t* why = Reason(error);
  NoteWriteError(error);
  DebugRecord(kFileFailedRecord, kFun, what, p, why, static_cast<int>(error));
  ZIN_LOG("{} {} failed: {} (error {})", WideToAnsi(what), WideToAnsi(p), WideToAnsi(why), error);
}

// CREATE_NEW: the path is free by now (a file that was there has been moved
// aside), and a file that appears meanwhile is never truncated.
bool DiskWriter::Open(const std::wstring& p) {
  file_.reset(::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file_);
}

// Only a file that replaces nothing: removing it after a failure before it
// loses nothing, and closing it has nothing to settle here.
std::unique_ptr<sevenz::IOutputFile> DiskWriter::Detach(const std::u16string& path) {
  if (!file_ || !aside_.empty()) return nullptr;
  return std::unique_ptr<sevenz::IOutputFile>(new OutputFile(std::move(file_), W(path)));
}

}  // namespace extract
}  // namespace zin
