// CInstallMgr: fires the lifecycle events, each under the engine's lock.
#pragma once

#include <string>

#include "installacl.h"

class LockedEngine;

class CInstallMgr {
 public:
  static CInstallMgr& Instance();
  virtual ~CInstallMgr();

  void BeforeInit();
  void BeforeInstall();
  void OnInstall();
  // False when the run was cancelled: the install is rolled back, not committed.
  bool BeforeComplete();
  void AfterComplete();

  // Notes whether the install folder is there before the run makes it (the
  // window makes it before BeforeInstall; a silent run in BeforeInstall).
  // The first note of a folder holds.
  void NoteInstallFolder(const std::wstring& folder);

  // Stops every program named like an .exe one level below <install path>\Tools\.
  void KillAllToolProcess(const LockedEngine& engine);

 private:
  CInstallMgr() = default;
  void Fire(const char* function, bool kill_tools);
  // The install folder before BeforeInstall creates it.
  zin::FolderBefore folder_before_;
};
