// CInstallMgr: fires the lifecycle events; its event lock is the lock of the Lua state.
#pragma once
#include <mutex>

class CInstallMgr {
 public:
  static CInstallMgr& Instance();
  virtual ~CInstallMgr();

  void BeforeInit();
  void BeforeInstall();
  void OnInstall();
  void BeforeComplete();
  void AfterComplete();

  // Stops every program named like an .exe one level below <install path>\Tools\.
  void KillAllToolProcess();

  // Held by every event for its whole call. Main-thread code that touches the
  // Lua state outside an event takes it; code inside an event never does.
  std::mutex& EngineLock() { return lock_; }

 private:
  CInstallMgr() = default;
  void Fire(const char* function, bool kill_tools);
  std::mutex lock_;
};
