/*
 * Makes the file and registry changes of an install undoable by way of a journal in the install
 * folder. Transaction::Begin settles a leftover journal, opens a new one and publishes the
 * transaction in g_current; the registry hooks, RemoveFile and StagedFile::Prepare then append a
 * line before the change it describes is made. Commit and rollback take the transaction out of
 * g_current, close the journal, read it back and hand the text to Settle, as Recover does for an
 * ended run. Settle looks only at that text: a commit line leads to FinishCommit, otherwise
 * UndoSteps walks the steps backwards. Both can be repeated, since the journal is deleted near
 * their end.
 */
#include "installtx.h"

#include <shlobj.h>

#include <7zCrc.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>

#include "cvybaselog.h"
#include "installundo.h"
#include "regvalue.h"
#include "reparsepath.h"
#include "strconv.h"
#include "win32util.h"

namespace zin {
namespace tx {
namespace {

namespace j = installjournal;
using installrec::Entry;

// Value under the product's HKCU key whose text is the folder holding the open journal, so that a
// start which does not know the folder can still find it.
constexpr const wchar_t kPointerValue[] = L"InstallTransaction";

// Commit and rollback move the transaction out before they settle it. Current() is null from then
// on, so registry hooks reached during the settlement journal nothing.
std::unique_ptr<Transaction> g_current;
// Full paths noted by NoteMissingFolders. Entries stay for the life of the process, because Begin
// asks after the folders have been created.
std::set<std::wstring> g_missing;  // in capitals
std::mutex g_missing_mutex;

// Gives paths one spelling for comparing and for lookups in g_missing. The empty check is there
// because &s[0] would hand the call a buffer with no characters in it.
std::wstring Upper(std::wstring s) {
  if (!s.empty()) ::CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

std::wstring TxFolder(const std::wstring& folder) { return folder + L"\\" + W(j::kTxFolderName); }
std::wstring JournalPath(const std::wstring& folder) {
  return TxFolder(folder) + L"\\" + W(j::kJournalName);
}
// The step's index in the journal keeps parked files apart: step 7 parks as 7.out. A repeated
// rollback gets the same name again.
std::wstring Parked(const std::wstring& folder, size_t step) {
  return TxFolder(folder) + L"\\" + std::to_wstring(step) + L".out";
}
std::wstring RecordPath(const std::wstring& folder) {
  return folder + L"\\" + W(installrec::kRecordFileName);
}

std::wstring Full(const std::wstring& path) {
  std::wstring full = FullLongPath(path);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

// True for folders as well as files. Any failure to read the attributes counts as absent, whatever
// the error.
bool Exists(const std::wstring& p) { return ::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Does not share write access, so it fails while any handle has the file open for writing. Code
// that reads a journal back must close its own writing handle first.
bool ReadAll(const std::wstring& path, std::string* out, DWORD* error) {
  UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) {
    *error = ::GetLastError();
    return false;
  }
  LARGE_INTEGER size;
  // The limit is 64 MiB (64 << 20 = 67108864 bytes), which also keeps the size within the DWORD
  // that ReadFile takes.
  if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart > (LONGLONG(64) << 20)) {
    *error = ERROR_FILE_TOO_LARGE;
    return false;
  }
  out->resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  // An empty file succeeds with empty text and without a read; a read that returns fewer bytes
  // than the size counts as failed.
  if (!out->empty() &&
      (!::ReadFile(f.get(), &(*out)[0], static_cast<DWORD>(out->size()), &got, nullptr) ||
       got != out->size())) {
    *error = ::GetLastError();
    return false;
  }
  return true;
}

// Written whole under a temporary name, then renamed over the target.
bool WriteWhole(const std::wstring& path, const std::string& text) {
  std::wstring tmp = path + L".tmp";
  {
    UniqueFile f(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    DWORD n = 0;
    // Flushed before the rename, so that the final name is not given to data still waiting in the
    // cache.
    if (!::WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &n, nullptr) ||
        n != text.size() || !::FlushFileBuffers(f.get())) {
      // The handle shares nothing, so it has to be closed before the temporary file can be
      // deleted.
      f.reset();
      ::DeleteFileW(tmp.c_str());
      return false;
    }
  }
  if (::MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  ::DeleteFileW(tmp.c_str());
  return false;
}

// True means that no file is at the path afterwards. A missing file is a success, which lets
// rollback and commit repeat their deletions; a folder is refused.
bool DeleteAnyFile(const std::wstring& p) {
  DWORD a = ::GetFileAttributesW(p.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return true;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return false;
  // DeleteFileW refuses a read-only file, so the attribute goes first.
  if (a & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(p.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
  // The second test accepts a file that something else removed in the meantime.
  return ::DeleteFileW(p.c_str()) != 0 || !Exists(p);
}

// A file that cannot be deleted because it runs (the uninstaller's own
// image) is renamed into the transaction's folder and deleted at the next
// start of the system instead: the name is free either way.
bool RemoveOrPark(const std::wstring& path, const std::wstring& parked) {
  if (DeleteAnyFile(path)) return true;
  // Success means the path is free. Whether the later deletion could be scheduled does not change
  // the result.
  if (!::MoveFileExW(path.c_str(), parked.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
  ::MoveFileExW(parked.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return true;
}

// A killed run's handles close a moment after it ends: a step that fails is
// tried again for a while before it counts as failed.
template <class Step>
bool Patiently(Step step) {
  // Twenty tries with 100 ms after each failure, so about two seconds of waiting at most. The step
  // may run many times and must cope with its own half-done work.
  for (int i = 0; i < 20; ++i) {
    if (step()) return true;
    ::Sleep(100);
  }
  return false;
}

// A folder that is a reparse point, or holds something, stays.
void RemoveEmptyFolder(const std::wstring& p) {
  DWORD a = ::GetFileAttributesW(p.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return;
  // RemoveDirectoryW would remove the link itself, so links are sorted out here. That a folder
  // with contents stays is left to RemoveDirectoryW, which refuses it.
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return;
  ::RemoveDirectoryW(p.c_str());
}

// The entry's path below folder, unless a folder on the way is a link: the
// rollback and the commit act inside the install folder only.
bool Below(const std::wstring& folder, const std::u16string& rel, std::wstring* path) {
  // The path is filled in even when the answer is false, because callers log it. With folder
  // C:\App, bin/a.dll becomes C:\App\bin\a.dll.
  std::wstring r = W(rel);
  for (wchar_t& c : r)
    if (c == L'/') c = L'\\';
  *path = folder + L"\\" + r;
  return !PathCrossesReparsePoint(folder, *path, true);
}

// Reads the file in 64 KiB pieces. Zero is also a possible checksum, so callers must look at ok,
// not at the result, to see a failure.
uint32_t FileCrc(const std::wstring& path, uint64_t* size, bool* ok) {
  *ok = false;
  *size = 0;
  UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!f) return 0;
  // CrcUpdate works from a table that must be filled first; filling it again gives the same table.
  CrcGenerateTable();
  std::vector<uint8_t> buf(1 << 16);
  uint32_t crc = CRC_INIT_VAL;
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(f.get(), buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr)) return 0;
    if (n == 0) break;
    crc = CrcUpdate(crc, buf.data(), n);
    *size += n;
  }
  *ok = true;
  return CRC_GET_DIGEST(crc);
}

// Turns a journaled root name back into its handle, the reverse of RootName. Null for an unknown
// name: a value step then counts as failed, a key step is passed over.
HKEY RootOf(const std::u16string& name) {
  if (name == u"HKLM") return HKEY_LOCAL_MACHINE;
  if (name == u"HKCU") return HKEY_CURRENT_USER;
  if (name == u"HKCR") return HKEY_CLASSES_ROOT;
  if (name == u"HKU") return HKEY_USERS;
  return nullptr;
}

// Null for a root the journal has no name for. The registry hooks then return true without a line,
// so such a change is not rolled back.
const char16_t* RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return u"HKLM";
  if (root == HKEY_CURRENT_USER) return u"HKCU";
  if (root == HKEY_CLASSES_ROOT) return u"HKCR";
  if (root == HKEY_USERS) return u"HKU";
  return nullptr;
}

// A failed query counts as not empty, so a key whose contents are unknown is kept.
bool KeyIsEmpty(HKEY key) {
  DWORD subkeys = 0, values = 0;
  return ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                            nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys == 0 && values == 0;
}

void DeleteKeyIfEmpty(HKEY root, const std::wstring& key) {
  UniqueHKey k;
  if (OpenScriptKey(root, key.c_str(), k) != ERROR_SUCCESS) return;
  bool empty = KeyIsEmpty(k.get());
  k.reset();
  // RegDeleteKeyW refuses a key with subkeys but takes values along with the key, which is why the
  // values were counted too. The handle is closed before, as Windows keeps a deleted key until its
  // last handle closes.
  if (empty) ::RegDeleteKeyW(root, key.c_str());
}

bool RestoreValue(const j::RegistryValue& v) {
  HKEY root = RootOf(v.root);
  if (!root) return false;
  std::wstring key = W(v.key), name = W(v.name);
  UniqueHKey k;
  if (!v.existed) {
    // The value was not there before the run, so a missing key, like a missing value below, is
    // already the wanted state.
    if (OpenScriptKey(root, key.c_str(), k) != ERROR_SUCCESS) return true;
    LONG r = ::RegDeleteValueW(k.get(), name.c_str());
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
  }
  // Creates the key again if it has gone since, then writes the old bytes back under their old
  // type.
  if (CreateScriptKey(root, key.c_str(), k) != ERROR_SUCCESS) return false;
  return ::RegSetValueExW(k.get(), name.c_str(), 0, v.type,
                          reinterpret_cast<const BYTE*>(v.data.data()),
                          static_cast<DWORD>(v.data.size())) == ERROR_SUCCESS;
}

// The pointer to an open journal, under the product's key of this user.
void SetPointer(const std::wstring& product_key, const std::wstring& folder) {
  if (product_key.empty()) return;
  UniqueHKey k;
  // A failure is passed over: the journal can still be found by a Recover of the folder itself.
  // The size written below is in bytes with the closing null, so C:\App takes (6 + 1) * 2 = 14.
  if (CreateScriptKey(HKEY_CURRENT_USER, product_key.c_str(), k) != ERROR_SUCCESS) return;
  ::RegSetValueExW(k.get(), kPointerValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}

std::wstring ReadPointer(const std::wstring& product_key) {
  if (product_key.empty()) return std::wstring();
  UniqueHKey k;
  if (OpenScriptKey(HKEY_CURRENT_USER, product_key.c_str(), k) != ERROR_SUCCESS)
    return std::wstring();
  RegValue v = ReadRegValue(k.get(), kPointerValue);
  return v.kind == RegValue::kText ? v.text : std::wstring();
}

// Cleared when it names folder; the product's key goes with it when the
// pointer was all it held.
void ClearPointer(const std::wstring& product_key, const std::wstring& folder) {
  if (product_key.empty()) return;
  std::wstring named = ReadPointer(product_key);
  // Only the stored text is made full here; folder must come in that form already. A pointer that
  // names another folder belongs to another journal and stays.
  if (named.empty() || Upper(Full(named)) != Upper(folder)) return;
  UniqueHKey k;
  if (OpenScriptKey(HKEY_CURRENT_USER, product_key.c_str(), k) != ERROR_SUCCESS) return;
  ::RegDeleteValueW(k.get(), kPointerValue);
  k.reset();
  DeleteKeyIfEmpty(HKEY_CURRENT_USER, product_key);
}

// The steps that undo the journal, done from the last to the first. A file
// created by the run is removed; a replaced one is put back; a step that
// cannot be undone is logged and keeps the journal for the next run.
bool UndoSteps(const std::wstring& folder, const j::Parsed& journal) {
  bool clean = true;
  const std::vector<j::Step>& steps = journal.steps;
  // A path journaled as new and then found there (K) was not created by us.
  std::vector<bool> cancelled(steps.size(), false);
  {
    std::unordered_set<std::u16string> kept;
    // Runs backwards so that a K line cancels only the new-file lines before it. With new a, K a,
    // new a as steps 0 to 2, step 2 is met first and still undone, while step 0 is cancelled.
    for (size_t i = steps.size(); i-- > 0;) {
      std::u16string key = installrec::ComparableRelative(steps[i].entry.path);
      if (steps[i].kind == j::StepKind::kKeep) kept.insert(key);
      if (steps[i].kind == j::StepKind::kNew && kept.count(key)) cancelled[i] = true;
    }
  }
  // Set from the lines Begin writes at the head of the journal, which the backward walk reaches
  // last; they are used after the loop. Without those lines the install folder stays.
  bool created = false;
  unsigned parents = 0;
  for (size_t i = steps.size(); i-- > 0;) {
    const j::Step& s = steps[i];
    std::wstring path;
    switch (s.kind) {
      case j::StepKind::kFolder:
        created = !s.folder_existed;
        break;
      case j::StepKind::kParents:
        parents = s.levels;
        break;
      case j::StepKind::kKeep:
        break;
      case j::StepKind::kNew:
        if (cancelled[i]) break;
        // A path skipped because of a link leaves clean as it is, so it does not keep the journal.
        if (!Below(folder, s.entry.path, &path)) {
          ZIN_LOG("rollback: {} lies behind a link, left alone", WideToUtf8(path));
          break;
        }
        if (s.entry.folder) {
          // Contents were journaled after their folder and are gone by now. A folder that still
          // holds something stays, and that is not a failure.
          RemoveEmptyFolder(path);
        } else if (!Patiently([&] { return RemoveOrPark(path, Parked(folder, i)); })) {
          ZIN_LOG("rollback: {} could not be removed, error {}", WideToUtf8(path), ::GetLastError());
          clean = false;
        }
        break;
      case j::StepKind::kReplace:
      case j::StepKind::kRemove: {
        if (!Below(folder, s.entry.path, &path)) {
          ZIN_LOG("rollback: {} lies behind a link, left alone", WideToUtf8(path));
          break;
        }
        std::wstring aside = TxFolder(folder) + L"\\" + W(j::AsideName(s.aside));
        // A replacing file not swapped in yet.
        if (s.kind == j::StepKind::kReplace) DeleteAnyFile(TxFolder(folder) + L"\\" + W(j::SwapName(s.aside)));
        // This also ends the step when an earlier, incomplete rollback has already moved the aside
        // back, so the restored file is not deleted.
        if (!Exists(aside)) break;  // never moved: the old file is where it was
        // Both halves are tried again together. Once the path is free, the next try finds nothing
        // to delete and goes straight to the move.
        if (!Patiently([&] {
              return RemoveOrPark(path, Parked(folder, i)) &&
                     ::MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
            })) {
          ZIN_LOG("rollback: {} could not be put back, error {}", WideToUtf8(path),
                  ::GetLastError());
          clean = false;
        }
        break;
      }
      case j::StepKind::kValue:
        // Going backwards matters for a value set more than once: changed from 1 to 2 to 3, the
        // journal holds 1, then 2, and the rollback writes 2, then 1.
        if (!RestoreValue(s.value)) {
          ZIN_LOG("rollback: registry value {}\\{} could not be restored", WideToUtf8(W(s.value.key)),
                  WideToUtf8(W(s.value.name)));
          clean = false;
        }
        break;
      case j::StepKind::kKey:
        // A key that has gained other values or subkeys since stays, and the rollback still counts
        // as complete.
        if (HKEY root = RootOf(s.value.root)) DeleteKeyIfEmpty(root, W(s.value.key));
        break;
      case j::StepKind::kUndo: {
        std::wstring why;
        if (!RunUndoStep(s.undo_kind, s.undo_args, &why)) {
          ZIN_LOG("rollback: undo step {} failed: {}", WideToUtf8(W(s.undo_kind)), WideToUtf8(why));
          clean = false;
        }
        break;
      }
      case j::StepKind::kCommit:
        break;
    }
  }
  // Returns before the journal, the asides and the created folders are touched, since the next try
  // needs them.
  if (!clean) return false;
  // The transaction's folder, then the chain this run created.
  std::wstring txf = TxFolder(folder);
  ::DeleteFileW(JournalPath(folder).c_str());
  // Parked files go at the next start of the system, the folder after them.
  if (!::RemoveDirectoryW(txf.c_str()) && Exists(txf))
    ::MoveFileExW(txf.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  if (created) {
    RemoveEmptyFolder(folder);
    std::wstring p = folder;
    // With folder C:\A\B\App and two parents, this removes C:\A\B and then C:\A. It stops at the
    // first folder that stays, and a cut below 3 keeps it off the drive root.
    for (unsigned k = 0; k < parents && !Exists(folder); ++k) {
      size_t cut = p.find_last_of(L'\\');
      if (cut == std::wstring::npos || cut < 3) break;
      p.resize(cut);
      RemoveEmptyFolder(p);
      if (Exists(p)) break;
    }
  }
  return true;
}

// The commit's end: old files the new version dropped go (unless changed
// since they were installed), the record is replaced, the moved files and
// the journal deleted. Every step may be done again after a kill.
bool FinishCommit(const std::wstring& folder, const j::Parsed& journal) {
  std::string record = j::NewRecord(journal);
  installrec::Parsed now = installrec::ParseRecord(record);
  installrec::Parsed old;
  std::wstring why;
  // The old record must be read before it is replaced below, as it is the list of what the old
  // version installed. If the run is killed after the replacement, the repeat compares the new
  // record with itself. An unreadable old record means that no dropped file is removed.
  if (ReadRecord(folder, &old, &why)) {
    for (const Entry& e : j::Dropped(old.entries, now.entries)) {
      std::wstring path;
      if (!Below(folder, e.path, &path)) continue;
      if (e.folder) {
        RemoveEmptyFolder(path);
        continue;
      }
      DWORD a = ::GetFileAttributesW(path.c_str());
      if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) continue;
      uint64_t size = 0;
      bool read = false;
      uint32_t crc = FileCrc(path, &size, &read);
      // A file recorded with 1200 bytes and now 1250 long is kept whatever its checksum; an entry
      // without a checksum is judged by size alone.
      if (!read || size != e.size || (e.has_crc && crc != e.crc)) {
        ZIN_LOG("upgrade: {} was changed since it was installed, kept", WideToUtf8(path));
        continue;
      }
      if (!DeleteAnyFile(path)) ZIN_LOG("upgrade: {} could not be removed", WideToUtf8(path));
    }
  }
  // On failure the asides and the journal with its commit line are still there, so a later Recover
  // runs this function again.
  if (!WriteWhole(RecordPath(folder), record)) {
    ZIN_LOG("commit: the install record of {} could not be written, error {}", WideToUtf8(folder),
            ::GetLastError());
    return false;
  }
  for (const j::Step& s : journal.steps) {
    // Only these two kinds have an aside. Up to here the asides were kept; after this loop the old
    // files cannot be put back.
    if (s.kind != j::StepKind::kReplace && s.kind != j::StepKind::kRemove) continue;
    std::wstring aside = TxFolder(folder) + L"\\" + W(j::AsideName(s.aside));
    if (!DeleteAnyFile(aside))
      ::MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  ::DeleteFileW(JournalPath(folder).c_str());
  DropUndoSteps(folder);
  ::RemoveDirectoryW(TxFolder(folder).c_str());
  return true;
}

// Settles the journal text of folder; the journal file is closed.
Settled Settle(const std::wstring& folder, const std::string& text, const char* reason) {
  j::Parsed journal = j::ParseJournal(text);
  // Nothing is touched when the journal cannot be parsed. It stays, and Begin refuses the folder
  // for as long as it does.
  if (!journal.ok) {
    ZIN_LOG("install journal of {} unreadable at line {}: {}; left for the support to see",
            WideToUtf8(folder), journal.bad_line, journal.error);
    return Settled::kFailed;
  }
  // The commit line is the one thing that chooses the direction, whether the run itself or a later
  // one settles the journal.
  if (journal.committed) {
    bool ok = FinishCommit(folder, journal);
    ZIN_LOG("install transaction of {}: commit {} ({})", WideToUtf8(folder),
            ok ? "finished" : "not finished", reason);
    return ok ? Settled::kCommitted : Settled::kFailed;
  }
  // The scripts' undo steps run programs of the install: before its files go.
  RunUndoSteps(folder);
  bool ok = UndoSteps(folder, journal);
  ZIN_LOG("install transaction of {}: rolled back{} ({})", WideToUtf8(folder),
          ok ? "" : ", not completely: the journal is kept for the next run", reason);
  return ok ? Settled::kRolledBack : Settled::kFailed;
}

// After a commit or a rollback g_current is null, so the call at exit does nothing.
void RollbackAtExit() { Transaction::RollbackCurrent("the run ended before the install was complete"); }

}  // namespace

bool ReadRecord(const std::wstring& folder, installrec::Parsed* parsed, std::wstring* why) {
  std::string text;
  DWORD error = 0;
  std::wstring path = RecordPath(folder);
  // The text "none" is a marker, not a message: Begin compares against it to tell a fresh folder
  // from a damaged record. In this case parsed is left untouched.
  if (!ReadAll(path, &text, &error)) {
    *why = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? L"none"
               : path + L": cannot be read (error " + std::to_wstring(error) + L")";
    return false;
  }
  *parsed = installrec::ParseRecord(text);
  if (!parsed->ok) {
    *why = path + L": line " + std::to_wstring(parsed->bad_line) + L": " + Utf8ToWide(parsed->error);
    return false;
  }
  return true;
}

void NoteMissingFolders(const std::wstring& path) {
  std::wstring p = Full(path);
  std::lock_guard<std::mutex> lock(g_missing_mutex);
  // Walks up to the first folder that exists. If only C:\A is there, C:\A\B\C notes C:\A\B\C and
  // C:\A\B.
  while (p.size() > 3 && !Exists(p)) {
    g_missing.insert(Upper(p));
    size_t cut = p.find_last_of(L'\\');
    if (cut == std::wstring::npos) break;
    p.resize(cut);
  }
}

Transaction* Transaction::Current() { return g_current.get(); }

bool Transaction::Begin(const std::wstring& folder_in, const std::wstring& product_key,
                        std::wstring* why) {
  if (g_current) {
    *why = L"a transaction is open already";
    return false;
  }
  std::wstring folder = Full(folder_in);
  DWORD a = ::GetFileAttributesW(folder.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
    *why = L"the install folder " + folder + L" does not exist";
    return false;
  }
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
    *why = L"the install folder " + folder + L" is a link";
    return false;
  }
  // Comes before the record is read and the journal created: settling may replace the record, and
  // CREATE_ALWAYS below would empty the old journal.
  Settled left = Recover(folder);
  if (left == Settled::kBusy || left == Settled::kFailed) {
    *why = L"an earlier install's journal in " + folder + L" could not be settled";
    return false;
  }
  // Rolling back a killed fresh install removes the folder this run made.
  if (!Exists(folder) && ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr) != ERROR_SUCCESS) {
    *why = L"the install folder " + folder + L" cannot be made again";
    return false;
  }
  // Held locally until all has worked; an early return destroys it and leaves g_current null.
  std::unique_ptr<Transaction> t(new Transaction());
  t->folder_ = folder;
  t->product_key_ = product_key;
  installrec::Parsed old;
  std::wstring no_record;
  if (ReadRecord(folder, &old, &no_record)) {
    // Keyed by the comparable form of the path, the same form OldEntry looks up.
    for (const Entry& e : old.entries) t->old_[installrec::ComparableRelative(e.path)] = e;
  } else if (no_record != L"none") {
    ZIN_LOG("install record unreadable, the new one replaces it: {}", WideToUtf8(no_record));
  }
  // Which of the install folder's chain this run created.
  bool created = false;
  unsigned parents = 0;
  {
    std::lock_guard<std::mutex> lock(g_missing_mutex);
    created = g_missing.count(Upper(folder)) != 0;
    // The old record outweighs what this run saw. In an upgrade the folder is already there, yet
    // it still counts as created if the first install made it.
    if (old.ok && old.folder_known) created = !old.folder_existed;
    std::wstring p = folder;
    // Counts the unbroken row of missing parents. For C:\A\B\App with all of it noted, C:\A\B and
    // C:\A give 2, and the cut at 2 ends the loop before the drive.
    for (;;) {
      size_t cut = p.find_last_of(L'\\');
      if (cut == std::wstring::npos || cut < 3) break;
      p.resize(cut);
      if (!g_missing.count(Upper(p))) break;
      ++parents;
    }
    if (old.ok && old.folder_known) parents = old.created_parents;
  }
  std::wstring txf = TxFolder(folder);
  ::CreateDirectoryW(txf.c_str(), nullptr);
  ::SetFileAttributesW(txf.c_str(), FILE_ATTRIBUTE_HIDDEN);
  // The handle stays open for the whole transaction and shares reading only. That is how Recover
  // in another process sees a running install: its request for write access fails with a sharing
  // violation.
  t->journal_.reset(::CreateFileW(JournalPath(folder).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!t->journal_) {
    *why = L"the journal in " + txf + L" cannot be written (error " +
           std::to_wstring(::GetLastError()) + L")";
    ::RemoveDirectoryW(txf.c_str());
    return false;
  }
  // Set before any change is journaled, so that a run killed later can be found by its product
  // key.
  SetPointer(product_key, folder);
  if (!t->Append(j::HeaderLine() + j::FolderLine(!created) + j::ParentsLine(parents))) {
    *why = L"the journal in " + txf + L" cannot be written";
    t->journal_.reset();
    ::DeleteFileW(JournalPath(folder).c_str());
    ::RemoveDirectoryW(txf.c_str());
    ClearPointer(product_key, folder);
    return false;
  }
  ZIN_LOG("install transaction of {} opened ({}, {} parent folders created)", WideToUtf8(folder),
          created ? "folder created" : "folder was there", parents);
  // From here on the hooks see the transaction. The exit handler below is registered through a
  // static, so once per process however many transactions follow.
  g_current = std::move(t);
  // A run that ends before its commit (the script's os.exit after a failed
  // step) takes its changes back with it.
  static const bool registered = std::atexit(RollbackAtExit) == 0;
  (void)registered;
  return true;
}

bool Transaction::CommitCurrent(unsigned long* write_error) {
  if (write_error) *write_error = 0;
  if (!g_current) return true;
  std::unique_ptr<Transaction> t = std::move(g_current);
  // The commit line decides: without it (a full disk) the journal settles
  // as a rollback, and the install has not happened.
  bool committed = t->Append(j::CommitLine());
  // Read at once, before closing the journal or settling it can overwrite the error.
  if (!committed && write_error) *write_error = ::GetLastError();
  // ReadAll cannot open the journal while this writing handle is open.
  t->journal_.reset();
  std::string text;
  DWORD error = 0;
  Settled s = Settled::kFailed;
  if (ReadAll(JournalPath(t->folder_), &text, &error)) s = Settle(t->folder_, text, "install done");
  // A commit whose clean-up failed stays pointed to: the next start finishes it.
  if (s == Settled::kCommitted || s == Settled::kRolledBack) ClearPointer(t->product_key_, t->folder_);
  // With the commit line written, a settlement that failed still gives true: the new install
  // stands and the next start finishes the clean-up. A journal that settled as a rollback gives
  // false.
  return committed && s != Settled::kRolledBack;
}

bool Transaction::RollbackCurrent(const char* reason) {
  if (!g_current) return true;
  std::unique_ptr<Transaction> t = std::move(g_current);
  t->journal_.reset();
  std::string text;
  DWORD error = 0;
  Settled s = Settled::kFailed;
  if (ReadAll(JournalPath(t->folder_), &text, &error)) s = Settle(t->folder_, text, reason);
  // After a failed rollback the pointer stays, so that RecoverAtStart comes back to this journal.
  if (s == Settled::kRolledBack) ClearPointer(t->product_key_, t->folder_);
  return s == Settled::kRolledBack;
}

bool Transaction::Relative(const std::wstring& path, std::u16string* rel) const {
  if (path.size() <= folder_.size() + 1 || path[folder_.size()] != L'\\') return false;
  // An ordinal comparison that ignores case, so the result does not depend on the user's language.
  if (::CompareStringOrdinal(path.c_str(), static_cast<int>(folder_.size()), folder_.c_str(),
                             static_cast<int>(folder_.size()), TRUE) != CSTR_EQUAL)
    return false;
  *rel = U16(path.substr(folder_.size() + 1));
  return true;
}

bool Transaction::IsOwnName(const std::u16string& rel) const {
  std::u16string c = installrec::ComparableRelative(rel);
  std::u16string tx = installrec::ComparableRelative(j::kTxFolderName);
  // The backslash in the prefix limits the match to paths inside the folder; a name that merely
  // begins with the same letters is not taken.
  return c == installrec::ComparableRelative(installrec::kRecordFileName) || c == tx ||
         c.compare(0, tx.size() + 1, tx + u"\\") == 0;
}

bool Transaction::Append(const std::string& line) {
  // An empty line is refused, not counted as written, so that a caller does not go on to a change
  // the journal lacks. A short write fails as well.
  if (line.empty() || !journal_) return false;
  DWORD n = 0;
  return ::WriteFile(journal_.get(), line.data(), static_cast<DWORD>(line.size()), &n, nullptr) &&
         n == line.size();
}

std::wstring Transaction::AsidePath(uint32_t aside) const {
  return TxFolder(folder_) + L"\\" + W(j::AsideName(aside));
}

// Shares its number with AsidePath, so the one number in a replace line gives the rollback both
// names.
std::wstring Transaction::SwapPath(uint32_t aside) const {
  return TxFolder(folder_) + L"\\" + W(j::SwapName(aside));
}

// The pointer leads into old_, which Begin alone fills, and is good for as long as the transaction
// lives.
const Entry* Transaction::OldEntry(const std::u16string& rel) const {
  auto it = old_.find(installrec::ComparableRelative(rel));
  return it == old_.end() ? nullptr : &it->second;
}

bool Transaction::Existed(const std::u16string& rel, bool there_now) const {
  // A file the first install created is there during an upgrade, but its recorded state wins over
  // there_now, so it goes on counting as the install's own.
  if (const Entry* e = OldEntry(rel)) return e->existed;
  return there_now;
}

bool Transaction::BeforeValueChange(HKEY root, const std::wstring& key, const std::wstring& name) {
  Transaction* t = Current();
  const char16_t* rn = RootName(root);
  if (!t || !rn) return true;
  j::RegistryValue v;
  v.view = u"-";
  v.root = rn;
  v.key = U16(key);
  v.name = U16(name);
  UniqueHKey k;
  // existed is set only once the old data has been read. A missing key or value is journaled
  // without it, and RestoreValue then deletes the value.
  if (OpenScriptKey(root, key.c_str(), k) == ERROR_SUCCESS) {
    DWORD type = 0, size = 0;
    // Asks for type and size first, then for the data. The second call reports the length it
    // really delivered, and the buffer is cut to that.
    if (::RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, nullptr, &size) ==
        ERROR_SUCCESS) {
      v.data.resize(size);
      if (::RegQueryValueExW(k.get(), name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(size ? &v.data[0] : nullptr), &size) !=
          ERROR_SUCCESS)
        return false;
      v.data.resize(size);
      v.existed = true;
      v.type = type;
    }
  }
  return t->Append(j::ValueLine(v));
}

bool Transaction::BeforeKeyCreate(HKEY root, const std::wstring& key) {
  Transaction* t = Current();
  const char16_t* rn = RootName(root);
  if (!t || !rn) return true;
  UniqueHKey k;
  if (OpenScriptKey(root, key.c_str(), k) == ERROR_SUCCESS) return true;
  j::RegistryValue v;
  v.view = u"-";
  v.root = rn;
  v.key = U16(key);
  // Each missing level of the key, outermost first, so that the rollback
  // removes the innermost first.
  std::wstring path = key;
  std::vector<std::wstring> missing;
  // With only Software there, Software\A\B collects Software\A\B and then Software\A; the loop
  // below writes them in the opposite order.
  while (!path.empty()) {
    UniqueHKey probe;
    if (OpenScriptKey(root, path.c_str(), probe) == ERROR_SUCCESS) break;
    missing.push_back(path);
    size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos) break;
    path.resize(cut);
  }
  for (size_t i = missing.size(); i-- > 0;) {
    v.key = U16(missing[i]);
    if (!t->Append(j::KeyLine(v))) return false;
  }
  return true;
}

bool Transaction::AddUndoStep(const std::wstring& kind, const std::vector<std::wstring>& args) {
  Transaction* t = Current();
  // Unlike the registry hooks this is false without a transaction, so the caller learns that the
  // undo step was not kept.
  if (!t) return false;
  std::vector<std::u16string> a;
  for (const std::wstring& s : args) a.push_back(U16(s));
  return t->Append(j::UndoLine(U16(kind), a));
}

bool Transaction::RemoveFile(const std::wstring& path, bool* handled, DWORD* error) {
  *handled = false;
  Transaction* t = Current();
  Entry e;
  // Files outside the folder and the transaction's own files return true with handled still false,
  // which leaves the deletion to the caller.
  if (!t || !t->Relative(Full(path), &e.path) || t->IsOwnName(e.path)) return true;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return true;
  *handled = true;
  e.existed = t->Existed(e.path, true);
  e.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // The line goes first, the move second. A run killed in between leaves a line without an aside,
  // which UndoSteps takes as a file that never moved.
  uint32_t k = t->NextAside();
  if (!t->Append(j::RemoveLine(k, e))) {
    *error = ERROR_WRITE_FAULT;
    return false;
  }
  if (!::MoveFileExW(path.c_str(), t->AsidePath(k).c_str(), 0)) {
    *error = ::GetLastError();
    return false;
  }
  return true;
}

bool StagedFile::Prepare(const std::wstring& path, uint64_t size, DWORD* error) {
  path_.clear();
  aside_.clear();
  target_ = path;
  Transaction* t = Transaction::Current();
  Entry e;
  // An empty path_ marks a file outside the transaction: Target() is the path itself, and Finish
  // only passes on the caller's result.
  if (!t || !t->Relative(Full(path), &e.path)) return true;
  path_ = path;
  DWORD a = ::GetFileAttributesW(path.c_str());
  const bool there = a != INVALID_FILE_ATTRIBUTES;
  // A folder in the way is never moved: the write fails as it would have.
  if (there && (a & FILE_ATTRIBUTE_DIRECTORY)) {
    path_.clear();
    return true;
  }
  e.existed = t->Existed(e.path, there);
  e.size = size;
  // With nothing to keep, the caller writes straight to the path. aside_ stays empty, so a failed
  // write only has its remains deleted by Finish.
  if (!there) {
    if (t->Append(j::NewLine(e))) return true;
    *error = ERROR_WRITE_FAULT;
    return false;
  }
  uint32_t k = t->NextAside();
  std::wstring aside = t->AsidePath(k);
  if (!t->Append(j::ReplaceLine(k, e))) {
    *error = ERROR_WRITE_FAULT;
    return false;
  }
  aside_ = aside;
  // The old file stays at its path until the new one is renamed over it.
  if (::CreateHardLinkW(aside.c_str(), path.c_str(), nullptr)) {
    target_ = t->SwapPath(k);
    return true;
  }
  // Fallback when no link can be made, as on a file system without hard links. The path is then
  // empty until the caller writes there, because target_ is still the path.
  if (!::MoveFileExW(path.c_str(), aside.c_str(), 0)) {
    aside_.clear();
    *error = ::GetLastError();
    return false;
  }
  return true;
}

bool SwapInto(const std::wstring& from, const std::wstring& path, const std::wstring& aside, DWORD* error) {
  if (::MoveFileExW(from.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  *error = ::GetLastError();
  // The aside's name must be free for the path to take it. The old data survives the deletion
  // because the path still names it, and if the move fails it is still there.
  if (!::DeleteFileW(aside.c_str()) || !::MoveFileExW(path.c_str(), aside.c_str(), 0)) return false;
  if (::MoveFileExW(from.c_str(), path.c_str(), 0)) return true;
  *error = ::GetLastError();
  ::MoveFileExW(aside.c_str(), path.c_str(), 0);
  return false;
}

bool StagedFile::Finish(bool written) {
  if (path_.empty()) return written;
  // Differs only when Prepare made a link. On success the aside is kept, since a rollback before
  // the commit needs it.
  if (target_ != path_) {
    DWORD error = 0;
    bool placed = written && SwapInto(target_, path_, aside_, &error);
    if (written && !placed) ZIN_LOG("{} could not be put in place, error {}", WideToUtf8(path_), error);
    if (!placed) {
      DeleteAnyFile(target_);
      // The old file is in place: its link aside goes (else it is the one copy).
      if (Exists(path_)) ::DeleteFileW(aside_.c_str());
    }
    return placed;
  }
  if (written) return true;
  // The half-written file must go first: the move back has no replace flag and would fail on it.
  DeleteAnyFile(path_);
  if (!aside_.empty() && !::MoveFileExW(aside_.c_str(), path_.c_str(), 0))
    ZIN_LOG("{} could not be put back, error {}", WideToUtf8(path_), ::GetLastError());
  return false;
}

Settled Recover(const std::wstring& folder_in) {
  if (folder_in.empty()) return Settled::kNothing;
  std::wstring folder = Full(folder_in);
  // This process's own open transaction is busy, not left over; the check also spares it the wait
  // below.
  if (g_current && Upper(g_current->Folder()) == Upper(folder)) return Settled::kBusy;
  std::wstring journal = JournalPath(folder);
  if (!Exists(journal)) return Settled::kNothing;
  // A running installer holds its journal open for writing: it is not ours.
  // A killed one's handle closes a moment after it ends.
  std::string text;
  {
    UniqueFile probe;
    DWORD e = 0;
    // Waits about five seconds at most (50 times 100 ms), and only on a sharing violation; any
    // other error ends the loop at once.
    for (int i = 0; i < 50; ++i) {
      probe.reset(::CreateFileW(journal.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (probe) break;
      e = ::GetLastError();
      if (e != ERROR_SHARING_VIOLATION) break;
      ::Sleep(100);
    }
    if (!probe) {
      if (e == ERROR_SHARING_VIOLATION) {
        ZIN_LOG("install journal of {} is open by a running installer, left alone",
                WideToUtf8(folder));
        return Settled::kBusy;
      }
      ZIN_LOG("install journal of {} cannot be opened, error {}", WideToUtf8(folder), e);
      return Settled::kFailed;
    }
  }
  // The probe was closed with its block. It had write access, which ReadAll does not share, so a
  // probe still open would make this read fail.
  DWORD error = 0;
  if (!ReadAll(journal, &text, &error)) {
    ZIN_LOG("install journal of {} cannot be read, error {}", WideToUtf8(folder), error);
    return Settled::kFailed;
  }
  ZIN_LOG("install journal left by an ended run found in {}", WideToUtf8(folder));
  return Settle(folder, text, "left by an ended run");
}

bool RecoverAtStart(const std::wstring& product_key, const std::vector<std::wstring>& folders) {
  bool settled = true;
  std::wstring pointed = ReadPointer(product_key);
  if (!pointed.empty()) {
    Settled s = Recover(pointed);
    // A pointer whose folder holds no journal is stale and is cleared as well. A busy or failed
    // journal keeps its pointer for the next start.
    if (s == Settled::kNothing || s == Settled::kCommitted || s == Settled::kRolledBack)
      ClearPointer(product_key, Full(pointed));
    else
      settled = false;
  }
  // Goes through all the folders even after a failure. The pointed folder may be among them: once
  // settled, it has no journal left and gives kNothing.
  for (const std::wstring& f : folders) {
    Settled s = Recover(f);
    if (s == Settled::kBusy || s == Settled::kFailed) settled = false;
  }
  return settled;
}

}  // namespace tx
}  // namespace zin
