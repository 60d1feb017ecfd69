// The install transaction: one per process, for one install folder. Every
// change of the install (folders and files of the payload, files the host
// writes there, registry values set through the host, undo steps of the
// scripts) is written to its journal ahead of the change (one WriteFile per
// step, no flush: the system keeps what a killed process wrote). The commit
// puts the new install record in place; a failure or a kill rolls every
// change back, in-process or at the next start of an installer or
// uninstaller of the product (Recover). Formats: portable/installjournal.h.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "portable/installjournal.h"
#include "portable/installrecord.h"
#include "winhandles.h"

namespace zin {
namespace tx {

// Reads the record of the install in folder. False with why ("none" when
// there is no record file).
bool ReadRecord(const std::wstring& folder, installrec::Parsed* parsed, std::wstring* why);

// Remembers the folders of path that do not exist yet (called before a
// folder chain is created), so that the transaction later knows which
// folders of the install folder's chain this run created.
void NoteMissingFolders(const std::wstring& path);

class Transaction {
 public:
  // The open transaction, or null.
  static Transaction* Current();
  // Opens the transaction of folder (made full; it must exist) for the
  // product whose registry key is product_key (HKCU holds the pointer to an
  // open journal there, so a killed fresh install is found again). A journal
  // left in folder is settled first. False with why when no journal can be
  // written: nothing is changed then.
  static bool Begin(const std::wstring& folder, const std::wstring& product_key,
                    std::wstring* why);
  // Commits the open transaction (without one, nothing happens). True when
  // the new install stands; false when its commit line could not be written
  // (write_error says why) and every change was undone instead.
  static bool CommitCurrent(unsigned long* write_error = nullptr);
  static bool RollbackCurrent(const char* reason);

  const std::wstring& Folder() const { return folder_; }
  // The path relative to the install folder when path (full) lies below it;
  // false otherwise.
  bool Relative(const std::wstring& path, std::u16string* rel) const;
  // Names of the transaction's own files, never written by an install.
  bool IsOwnName(const std::u16string& rel) const;

  // Writes one step ahead of its change. False when it could not be
  // written: the change must not be made then.
  bool Append(const std::string& line);
  // A fresh number for a replaced file.
  uint32_t NextAside() { return next_aside_++; }
  // Where a replaced file waits until the commit.
  std::wstring AsidePath(uint32_t aside) const;
  // Where the file that replaces it is written before the two swap.
  std::wstring SwapPath(uint32_t aside) const;
  // The entry the installed version's record has for rel, or null.
  const installrec::Entry* OldEntry(const std::u16string& rel) const;
  // The state an entry of rel gets: "n" when the installed version put it
  // there or nothing was there, "e" otherwise.
  bool Existed(const std::u16string& rel, bool there_now) const;

  // Registry steps: called before root\key's value name is set or deleted,
  // and before the key is created. Without an open transaction nothing is
  // journaled. False when the step could not be written.
  static bool BeforeValueChange(HKEY root, const std::wstring& key, const std::wstring& name);
  static bool BeforeKeyCreate(HKEY root, const std::wstring& key);
  // A file the scripts delete inside the transaction's folder is moved
  // aside instead (put back on rollback, deleted at the commit): *handled
  // then. False with the error when that failed. Folders, files elsewhere
  // or without a transaction: not handled, the caller deletes.
  static bool RemoveFile(const std::wstring& path, bool* handled, DWORD* error);
  // An undo step of the scripts, run on rollback (last registered first).
  static bool AddUndoStep(const std::wstring& kind, const std::vector<std::wstring>& args);

 private:
  Transaction() = default;

  std::wstring folder_;
  std::wstring product_key_;
  UniqueFile journal_;
  uint32_t next_aside_ = 1;
  std::unordered_map<std::u16string, installrec::Entry> old_;
};

// Puts the written file from at path, whose old file is linked at aside
// too: one rename replaces it, so the path never lacks a whole file. A
// program's image in use can be renamed but not replaced: the path's name is
// moved to the aside first then (its link there goes). False with the error
// when from is not at the path; the old file is then at the path, or else
// at the aside.
bool SwapInto(const std::wstring& from, const std::wstring& path, const std::wstring& aside, DWORD* error);

// A file the host writes whole (a resource, a data file) at a path: inside
// the transaction's folder the step is journaled ahead and a file that is
// there is kept aside until the commit (linked there while the new one is
// written beside it and renamed over it, or else moved there); elsewhere
// nothing is done.
class StagedFile {
 public:
  // False with the error when the step cannot be journaled or the file that
  // is there cannot be moved (in use): nothing may be written then.
  bool Prepare(const std::wstring& path, uint64_t size, DWORD* error);
  // Where the caller writes the file (after Prepare): the path, or the file
  // that Finish puts in its place.
  const std::wstring& Target() const { return target_; }
  // After the write: a written file takes the path; a failed one leaves the
  // old file in place. False when the file is not at the path.
  bool Finish(bool written);

 private:
  std::wstring path_;
  std::wstring aside_;
  std::wstring target_;
};

// Settles a journal that a killed or failed run left in folder: finishes its
// commit when it has one, rolls it back otherwise, with a log line either
// way. A journal still open by a running installer is left alone. Nothing
// happens without a journal.
enum class Settled { kNothing, kCommitted, kRolledBack, kBusy, kFailed };
Settled Recover(const std::wstring& folder);

// Recovery at the start of an installer or uninstaller: the folder the
// product's pointer names, then each of folders. Runs before anything else
// of the run. False when a journal was left unsettled (an install still
// running, or a step that failed).
bool RecoverAtStart(const std::wstring& product_key, const std::vector<std::wstring>& folders);

// Runs one undo step of a rolled-back journal. False with why when it could
// not be run (the rollback then keeps the journal to try again).
bool RunUndoStep(const std::u16string& kind, const std::vector<std::u16string>& args,
                 std::wstring* why);

}  // namespace tx
}  // namespace zin
