// The extraction loop's writer on the Win32 file system: folders and files
// on disk, with the script callbacks deciding about files that cannot be
// created.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "hostargs.h"
#include "portable7z.h"
#include "winhandles.h"

namespace zin {
namespace extract {

class DiskWriter : public sevenz::IFileWriter {
 public:
  // Either callback may be null.
  DiskWriter(host::Callback* on_done, host::Callback* on_create_error)
      : on_done_(on_done), on_create_error_(on_create_error) {}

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
  // The open file as an OutputFile when CreateOutput made it new.
  std::unique_ptr<sevenz::IOutputFile> Detach(const std::u16string& path) override;

 private:
  bool Open(const std::wstring& p);

  host::Callback* on_done_;
  host::Callback* on_create_error_;
  // Per folder (in capitals), the names of the reparse points listed in it.
  std::unordered_map<std::wstring, std::unordered_set<std::wstring>> links_;
  UniqueFile file_;
  bool made_new_ = false;  // nothing was at the open file's path before
  bool pending_time_ = false, pending_attributes_ = false;
  uint64_t time_ = 0;
  uint32_t attributes_ = 0;
  std::u16string path_;
};

}  // namespace extract
}  // namespace zin
