// Process utilities: privileges, process lookup by name, ending a process,
// NT device paths to drive paths, a process's executable path.
#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <map>
#include <string>

#include "winhandles.h"

namespace zin {

class ProcessToolHelp {
 public:
  // Id returned when no process matches.
  static constexpr DWORD kNoProcess = static_cast<DWORD>(-1);

  // Takes a process snapshot; it is closed with the object.
  ProcessToolHelp();
  ProcessToolHelp(const ProcessToolHelp&) = delete;
  ProcessToolHelp& operator=(const ProcessToolHelp&) = delete;

  // Enables or disables one privilege on the process token.
  static bool AdjustPrivilege(const wchar_t* name, bool enable);

  // Id of the first snapshot entry whose executable name equals name
  // (case-insensitive), or kNoProcess.
  DWORD FindProcessByName(const std::wstring& name);

  // Asks the process's top-level windows to close, then ends the process.
  // True when it has ended or no longer exists.
  static bool EndProcessById(DWORD id);

  // Rewrites \Device\HarddiskVolumeN\... to X:\... in place. False only when
  // the drive list cannot be read.
  bool DevicePathToDosPath(std::wstring& path);

  // The drive-letter path of a process's executable. False when the process
  // cannot be opened, its image name not read or the drive list not read.
  static bool ImagePathOfProcess(DWORD pid, std::wstring& path);

  // Calls fn for every snapshot entry with a non-zero id, in snapshot order,
  // until fn returns false.
  void ForEachProcess(const std::function<bool(const PROCESSENTRY32W&)>& fn);

 private:
  bool BuildDeviceMap();

  UniqueFile snapshot_;
  std::map<std::wstring, std::wstring> devices_;
};

}  // namespace zin
