// The extraction loop's writer on the Win32 file system: folders and files
// on disk, with the script callbacks deciding about files that cannot be
// created. A file that is there already is moved aside first and the new
// one written in its place (a hard link to it is never written through);
// the moved file is deleted once the new one is done, or put back when
// writing or closing it fails. Inside an open install transaction every
// change is journaled ahead and the moved file waits for the commit; there
// the old file stays in place, linked under its aside name, while the new
// one is written in the transaction's folder and then renamed over it, so
// that a run killed at any moment leaves a whole file at the path (the
// program a user starts next, the uninstaller among them, always runs).
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "hostargs.h"
#include "installtx.h"
#include "portable7z.h"
#include "winhandles.h"

namespace zin {
namespace extract {

class DiskWriter : public sevenz::IFileWriter {
 public:
  // Either callback may be null.
  DiskWriter(host::Callback* on_done, host::Callback* on_create_error)
      : on_done_(on_done), on_create_error_(on_create_error), tx_(tx::Transaction::Current()) {}

  void CreateFolder(const std::u16string& path) override;
  bool CreateOutput(const std::u16string& path, uint32_t* error) override;
  bool Write(const uint8_t* data, size_t size, uint32_t* error) override;
  void SetModifiedTime(uint64_t filetime) override;
  void SetAttributes(const std::u16string& path, uint32_t attributes) override;
  bool Close(uint32_t* error) override;
  sevenz::CreateErrorAction OnCreateError(const std::u16string& path, uint32_t error) override;
  void OnFileDone(const std::u16string& path) override;
  void OnRefusedEntry(const std::u16string& name) override;
  bool IsReparsePoint(const std::u16string& path) override;
  void RemovePartial(const std::u16string& path) override;
  void OnFailed(const std::u16string& path, sevenz::FailedStep step, uint32_t error) override;
  void OnEntry(uint64_t size, bool has_crc, uint32_t crc) override;
  // The open file as an OutputFile when it replaces nothing.
  std::unique_ptr<sevenz::IOutputFile> Detach(const std::u16string& path) override;

 private:
  // What the folder's listing says of a path.
  struct Seen {
    bool exists = false;
    uint32_t attributes = 0;
  };
  Seen Lookup(const std::wstring& p);
  // The folder (p up to cut) and the name (after cut) of p in capitals, as
  // the listings hold them.
  const std::wstring& FolderKey(const std::wstring& p, size_t cut);
  const std::wstring& NameKey(const std::wstring& p, size_t cut);
  void Remember(const std::wstring& p, uint32_t attributes);
  void Forget(const std::wstring& p);
  bool Open(const std::wstring& p);
  // Puts the written swap file in place of the replaced one.
  bool Swap(uint32_t* error);
  // The record fields of p inside the transaction's folder; false when p
  // lies outside it (nothing is journaled then).
  bool EntryOf(const std::wstring& p, bool folder, bool there, installrec::Entry* e) const;

  host::Callback* on_done_;
  host::Callback* on_create_error_;
  tx::Transaction* tx_;
  // Per folder (in capitals), the names (in capitals, long and short) and
  // attributes of what it holds, listed once and kept up to date.
  std::unordered_map<std::wstring, std::unordered_map<std::wstring, uint32_t>> listed_;
  // The last folder and path given to FolderKey and NameKey, and their keys.
  std::wstring key_folder_of_, key_folder_, key_path_of_, key_name_;
  // Per folder (in capitals), its final path (FinalPath).
  std::unordered_map<std::wstring, std::wstring> final_;
  // The entry OnEntry announced.
  uint64_t entry_size_ = 0;
  bool entry_has_crc_ = false;
  uint32_t entry_crc_ = 0;
  // Where the file the open output replaces was moved (empty: none).
  std::wstring aside_;
  std::wstring aside_of_;  // the path it was moved from
  bool aside_in_tx_ = false;
  // The file being written when it replaces aside_of_ by a rename (empty:
  // written at its path), and the replaced file's attributes to put back on
  // it once it is only the aside (it was made writable for the probe).
  std::wstring swap_;
  std::optional<uint32_t> restore_attributes_;
  std::wstring open_path_;  // where the open output is written
  uint32_t next_aside_ = 1;
  UniqueFile file_;
  bool pending_time_ = false, pending_attributes_ = false;
  uint64_t time_ = 0;
  uint32_t attributes_ = 0;
  std::u16string path_;
};

}  // namespace extract
}  // namespace zin
