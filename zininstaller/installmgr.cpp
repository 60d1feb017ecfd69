#include "installmgr.h"

#include <windows.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <string>

#include "contract.h"
#include "cvybaselog.h"
#include "installacl.h"
#include "installfolder.h"
#include "installtx.h"
#include "strconv.h"
#include "unattended.h"
#include "winhandles.h"
#include "zinscriptengine.h"

namespace {

// Ends every process whose executable file name equals name (ignoring case).
void KillProcessesNamed(const wchar_t* name) {
  zin::UniqueFile snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return;
  PROCESSENTRY32W pe = {};
  pe.dwSize = sizeof pe;
  for (BOOL ok = ::Process32FirstW(snap.get(), &pe); ok; ok = ::Process32NextW(snap.get(), &pe)) {
    if (::lstrcmpiW(pe.szExeFile, name) != 0) continue;
    zin::UniqueHandle proc(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pe.th32ProcessID));
    if (!proc) continue;
    ::TerminateProcess(proc.get(), 10000);
  }
}

}  // namespace

CInstallMgr& CInstallMgr::Instance() {
  static CInstallMgr mgr;
  return mgr;
}

CInstallMgr::~CInstallMgr() = default;

void CInstallMgr::Fire(const char* function, bool kill_tools) {
  LockedEngine engine = ZINScriptEngine::Lock();
  if (kill_tools) KillAllToolProcess(engine);
  lua_State* L = engine.State();
  int top = lua_gettop(L);
  lua_getglobal(L, function);
  if (lua_type(L, -1) == LUA_TFUNCTION) {
    engine.CallProtected(0, 0);
    // A failed call that did not end the process leaves its error value.
    lua_settop(L, top);
    // The folder OnInstall (the event that stops the tools) filled gets an access
    // list users cannot change; read while the lock still holds.
    if (kill_tools) {
      const std::wstring folder = engine.GetGlobalText(kGlobalInstallPath);
      zin::ProtectInstallFolder(folder, zin::CreatedSince(folder_before_, folder));
    }
  } else {
    lua_settop(L, top);
  }
}

void CInstallMgr::BeforeInit() { Fire(kEventBeforeInit, false); }
void CInstallMgr::BeforeInstall() {
  {
    // BeforeInstall makes the folder the window or the command line chose.
    LockedEngine engine = ZINScriptEngine::Lock();
    std::wstring folder = engine.GetGlobalText(kGlobalInstallPathOld);
    if (folder.empty()) folder = engine.GetGlobalText(kGlobalInstallPath);
    NoteInstallFolder(folder);
    // How many folder levels this run makes, kept for the uninstall.
    engine.SetGlobalNumber(kGlobalInstallFolderMade, folder_before_.missing_levels);
  }
  Fire(kEventBeforeInstall, false);
}

void CInstallMgr::NoteInstallFolder(const std::wstring& folder) {
  zin::tx::NoteMissingFolders(folder);
  zin::FolderBefore now = zin::NoteFolderBefore(folder);
  if (!folder_before_.comparable.empty() && now.comparable == folder_before_.comparable) return;
  folder_before_ = now;
}

// The install event runs inside a transaction of the install folder: what it
// changes there and in the registry is undone when the run fails or ends
// early, and committed once the completion event has run.
void CInstallMgr::OnInstall() {
  std::wstring folder, product_key;
  {
    LockedEngine e = ZINScriptEngine::Lock();
    folder = e.GetGlobalText(kGlobalInstallPath);
    product_key = e.GetGlobalText(kGlobalRegSubKey);
  }
  std::wstring accepted, why;
  std::string refused;
  wchar_t expanded[MAX_PATH] = {};
  DWORD n = ::ExpandEnvironmentStringsW(folder.c_str(), expanded, MAX_PATH);
  if (n == 0 || n > MAX_PATH || !zin::AcceptInstallFolder(expanded, &accepted, &refused)) {
    ZIN_LOG("no install transaction: the install folder \"{}\" is not usable", zin::WideToUtf8(folder));
  } else if (!zin::tx::Transaction::Begin(accepted, product_key, &why)) {
    ZIN_LOG("no install transaction: {}", zin::WideToUtf8(why));
  }
  Fire(kEventOnInstall, true);
}

bool CInstallMgr::BeforeComplete() {
  Fire(kEventBeforeComplete, false);
  // A run cancelled meanwhile is undone, not committed.
  if (zin::CancelRequested()) {
    zin::tx::Transaction::RollbackCurrent("the run was cancelled");
    return false;
  }
  if (!zin::tx::Transaction::CommitCurrent()) ZIN_LOG("the install transaction did not commit cleanly");
  return true;
}
void CInstallMgr::AfterComplete() { Fire(kEventAfterComplete, false); }

void CInstallMgr::KillAllToolProcess(const LockedEngine& engine) {
  std::wstring install_path = engine.GetGlobalText(kGlobalInstallPath);
  std::wstring folder;
  std::string why;
  // An empty or root install path would make "\Tools\" of a drive the product's.
  if (!zin::AcceptInstallFolder(install_path, &folder, &why)) {
    ZIN_LOG("tools of \"{}\" not stopped: the install folder is {}", zin::WideToUtf8(install_path), why);
    return;
  }
  std::wstring tools = install_path + L"\\Tools\\";
  ZIN_LOG("strAppPath:{}", zin::WideToUtf8(tools));
  WIN32_FIND_DATAW top;
  zin::UniqueFind it(::FindFirstFileW((tools + L"\\*.*").c_str(), &top));
  if (!it) return;
  do {
    if (!(top.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!wcscmp(top.cFileName, L".") || !wcscmp(top.cFileName, L"..")) continue;
    std::wstring sub = tools + top.cFileName;
    ZIN_LOG("{}", zin::WideToAnsi(sub));
    WIN32_FIND_DATAW fd;
    zin::UniqueFind inner(::FindFirstFileW((sub + L"\\*.*").c_str(), &fd));
    if (!inner) continue;
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (wcscmp(::PathFindExtensionW(fd.cFileName), L".exe") != 0) continue;
      ZIN_LOG("2:----{}", zin::WideToAnsi(fd.cFileName));
      KillProcessesNamed(fd.cFileName);
    } while (::FindNextFileW(inner.get(), &fd));
  } while (::FindNextFileW(it.get(), &top));
}
