// Entry point: start-up, single instance and the choice of run mode.
#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "appglobals.h"
#include "cancelwatch.h"
#include "cvybaselog.h"
#include "deployswitches.h"
#include "gdiplussession.h"
#include "installfolder.h"
#include "installmgr.h"
#include "installundo.h"
#include "installrules.h"
#include "installtx.h"
#include "portable/deleteguard.h"
#include "selfcheck.h"
#include "strconv.h"
#include "uitexts.h"
#include "unattended.h"
#include "win32util.h"
#include "winhandles.h"
#include "zinscriptengine.h"

UINT32 g_listen_wnd = 0;
std::wstring g_log_path;
int g_app_id = 0;
zin::CommandLineMap g_command_line;

extern "C" int zin_dll_search_restricted;

namespace {

// GDI+ and the script engine exist before the entry point runs.
const bool g_static_start = (zin::GdiplusSession::Instance(), ZINScriptEngine::Instance(),
                             zin_dll_search_restricted != 0);

using zin::U16;

// Empty when the temporary folder cannot be read, does not fit or is a drive
// root: the log would then land on (and sweep) the root of a drive.
std::wstring BuildLogPath() {
  std::wstring path = zin::TempFolder();
  if (path.empty() || zin::IsRootPath(U16(path))) return {};
  if (path.back() != L'\\') path += L'\\';
  return path + kLogFileName;
}

// os.exit of an unattended run: until the installation has completed the
// run ends with the code of its failure, whatever code the script gives.
// The state is never closed here (a close request is dropped): the engine
// closes it when the process ends, and this call is still running in it.
int UnattendedExit(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  if (zin::InstallCompleted())
    lua_pushvalue(L, 1);
  else
    lua_pushinteger(L, zin::RunExitCode());
  lua_call(L, 1, 0);
  return 0;
}

void StartUnattended(LockedEngine& engine) {
  zin::SetUnattended(true);
  ZINScriptEngine::SetAbruptExitSource(&zin::RunExitCode);
  lua_State* L = engine.State();
  lua_getglobal(L, "os");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "exit");
    lua_pushcclosure(L, UnattendedExit, 1);
    lua_setfield(L, -2, "exit");
  }
  lua_pop(L, 1);
}

void ScheduleLogDeletion() {
  if (!g_log_path.empty()) ::MoveFileExW(g_log_path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

std::string U8(const std::wstring& s) { return zin::WideToUtf8(s); }

// The folder of a silent run: global_install_path in its normal form, or the
// default folder when it is not acceptable. Empty when neither is.
std::wstring SilentInstallFolder(const LockedEngine& e) {
  std::wstring given = e.GetGlobalText(kGlobalInstallPath);
  std::wstring folder;
  std::string why;
  if (zin::AcceptInstallFolder(given, &folder, &why)) {
    if (folder != given) ZIN_LOG("install folder \"{}\" used as \"{}\"", U8(given), U8(folder));
    return folder;
  }
  std::wstring fallback =
      zin::DefaultInstallFolder(e.GetGlobalText(kGlobalInstallBasePath), e.GetGlobalText(kGlobalProductName));
  ZIN_LOG("install folder \"{}\" refused ({}); the default folder \"{}\" is used", U8(given), why, U8(fallback));
  if (zin::AcceptInstallFolder(fallback, &folder, &why)) return folder;
  ZIN_LOG("default folder \"{}\" refused ({}): nothing is installed", U8(fallback), why);
  return {};
}

std::wstring BuildMutexName(const LockedEngine& e, int* app_id) {
  std::wstring guid = e.GetGlobalText(kGlobalMutexGuid);
  *app_id = e.GetGlobalInt(kGlobalAppId);
  if (!guid.empty()) {
    *app_id = 0;
    return guid.substr(0, MAX_PATH - 1);
  }
  std::wstring name = kDefaultMutexName;
  if (*app_id != 0) name += std::to_wstring(*app_id);
  return name.substr(0, MAX_PATH - 1);
}

// Every user may wait on and open the mutex; only the system and
// administrators may change it.
const wchar_t kMutexSddl[] = L"D:(A;;0x00100001;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)";

struct AppInstance {
  zin::UniqueHandle mutex;
  bool other_running = false;
};

AppInstance CreateAppInstance(const std::wstring& name) {
  AppInstance r;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ::ConvertStringSecurityDescriptorToSecurityDescriptorW(kMutexSddl, SDDL_REVISION_1, &sd, nullptr);
  zin::UniqueLocal free_sd(sd);
  SECURITY_ATTRIBUTES sa = {sizeof sa, sd, TRUE};
  r.mutex.reset(::CreateMutexW(sd ? &sa : nullptr, FALSE, name.c_str()));
  DWORD err = ::GetLastError();
  if (r.mutex && err == ERROR_ALREADY_EXISTS) {
    r.other_running = true;
  } else if (!r.mutex && err == ERROR_ACCESS_DENIED) {
    // It exists but we may not open it: another installer holds it.
    r.other_running = true;
  }
  if (r.other_running) {
    if (HWND wnd = ::FindWindowW(kWindowClass, nullptr)) ::SwitchToThisWindow(wnd, TRUE);
  }
  return r;
}

// A cancelled run rolls back what it has done so far (nothing when no
// transaction has begun).
bool Cancelled() {
  if (!zin::CancelRequested()) return false;
  zin::tx::Transaction::RollbackCurrent("the run was cancelled");
  return true;
}

void RunSilent() {
  CInstallMgr& mgr = CInstallMgr::Instance();
  // Only an unattended run ends by a close request: a silent one keeps its windowless behaviour.
  if (zin::IsUnattended()) StartCancelWatch();
  std::wstring folder, need_text;
  {
    LockedEngine e = ZINScriptEngine::Lock();
    e.SetGlobalBool(kGlobalSilent, true);
    zin::DebugRecord(kRecSilentSet);
    zin::DebugRecord(kRecSilentStart);
    folder = SilentInstallFolder(e);
    if (!folder.empty()) {
      e.SetGlobalText(kGlobalInstallPath, folder);
      e.SetGlobalText(kGlobalInstallPathOld, folder);
    }
    need_text = e.GetGlobalText(kGlobalNeedDiskSpace);
  }
  // A stopped run has written nothing and tells no listener it has finished.
  bool go = !folder.empty();
  uint64_t need = 0;
  if (go && !zin::EnoughFreeSpace(folder, need_text, &need)) {
    ZIN_LOG("not enough free space on {} for {} bytes: nothing is installed", U8(folder.substr(0, 2)), need);
    zin::NoteRunFailure(zin::kExitDiskFull);
    zin::ShowMessageBox(nullptr, zin::FreeSpaceMessage(need), zin::UiText("box.notice.title", kNoticeTitle),
                        MB_OK | MB_ICONINFORMATION);
    go = false;
  }
  // Each step starts only when no cancel has come; a cancel during one makes
  // its writes fail, and BeforeComplete then rolls back instead of committing.
  if (go && !Cancelled()) mgr.BeforeInstall();
  if (go && !Cancelled()) mgr.OnInstall();
  if (go && !Cancelled() && mgr.BeforeComplete()) {
    MarkRunCompleted();
    mgr.AfterComplete();
    ::SendMessageW(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(g_listen_wnd)),
                   WM_LISTENER_INSTALL_DONE, 0, 0);
  }
  ScheduleLogDeletion();
}

bool DecideSilent() {
  LockedEngine e = ZINScriptEngine::Lock();
  bool enable = e.GetGlobalBool(kGlobalEnableSilent);
  if (WantsSilent(g_command_line)) return true;
  return enable && e.GetGlobalBool(kGlobalSilent);
}

// A run that must show no box: silent or unattended by its command line
// (the scripts that could make it silent are not run yet).
bool QuietByCommandLine() { return WantsSilent(g_command_line) || WantsUnattended(g_command_line); }

// For a run that ends before the install chunk: the language the configuration
// and the command line choose (the command line's or the default when the
// configuration does not run).
void ChooseLanguageFromConfiguration(LockedEngine& e) {
  std::string setting;
  if (e.DoResLua(kLuaResourceType, kGlobalVarChunk)) setting = U8(e.GetGlobalText(zin::kGlobalLanguage));
  zin::ChooseRunLanguage(zin::WideToUtf8(zin::W(zin::LanguageOption(g_command_line))), setting);
}

// Before any script is read or anything written: a damaged installer says so
// once (a box, or the log line alone when quiet) and ends.
bool CheckedOwnFile() {
  std::string why;
  if (zin::CheckOwnFile(&why)) return true;
  ZIN_LOG("the installer is damaged ({}): nothing is installed", why);
  zin::DebugRecord(L"installer damaged: %s\r\n", zin::Utf8ToWide(why));
  if (!QuietByCommandLine()) {
    // No configuration is read from a damaged file: the command line's language or the default.
    zin::ChooseRunLanguage(zin::WideToUtf8(zin::W(zin::LanguageOption(g_command_line))), "");
    ::MessageBoxW(nullptr, zin::UiText("installer.damaged.text", kDamagedText).c_str(),
                  zin::UiText("box.error.title", kDamagedCaption).c_str(), MB_OK | MB_ICONERROR);
  }
  return false;
}

// Every install is per-machine: without administrator rights it ends here,
// before anything is written (one log line; a box unless the run is quiet).
bool HasNeededRights() {
  const zin::AdminMembership membership = zin::CurrentAdminMembership();
  if (membership == zin::AdminMembership::kUnknown) ZIN_LOG("administrator rights could not be checked");
  const zin::RightsDecision d = zin::DecideRights(membership, true, QuietByCommandLine());
  if (d == zin::RightsDecision::kGoOn) return true;
  ZIN_LOG("no administrator rights (the Administrators group is not enabled): nothing is installed");
  zin::DebugRecord(L"not elevated\r\n");
  zin::NoteRunFailure(zin::kExitAccessDenied);
  if (d == zin::RightsDecision::kEndWithBox)
    zin::ShowMessageBox(nullptr, zin::UiText("installer.need_admin.text", kNeedAdminText),
                        zin::UiText("box.error.title", kErrorTitle), MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace

void MarkRunCompleted() {
  zin::MarkInstallCompleted();
  {
    LockedEngine e = ZINScriptEngine::Lock();
    zin::DropUndoSteps(e.GetGlobalText(kGlobalInstallPath));
  }
  ZINScriptEngine::SetAbruptExitCode(0);
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  g_log_path = BuildLogPath();
  if (!g_log_path.empty()) {
    ::DeleteFileW(g_log_path.c_str());
    zin::CVYBaseLog::Instance().InitLogger(zin::WideToAnsi(g_log_path));
  } else {
    zin::DebugRecord(L"no usable temporary folder: no log\r\n");
  }

  g_command_line.Parse(U16(::GetCommandLineW()));
  if (!CheckedOwnFile()) return kExitDamaged;
  std::u16string listen;
  g_listen_wnd = g_command_line.Lookup(kListenOption, &listen) ? zin::ParseDecimalPrefix(listen) : 0;
  const bool is_unattended = WantsUnattended(g_command_line);
  if (g_command_line.Has(kHelpOption)) {
    zin::SetUnattended(is_unattended);
    {
      LockedEngine e = ZINScriptEngine::Lock();
      ChooseLanguageFromConfiguration(e);
    }
    ShowSwitches();
    return 0;
  }

  // Static: the mutex tells later installers this one runs, until the
  // process ends (past this function and the clean-up after it).
  static AppInstance instance;
  {
    LockedEngine e = ZINScriptEngine::Lock();
    if (is_unattended) StartUnattended(e);
    LogCopyFailure log_failure;
    if (!OpenLogCopy(g_command_line, &log_failure)) {
      ChooseLanguageFromConfiguration(e);
      ReportLogCopyFailure(log_failure);
      return zin::RunExitCode();
    }
    if (!e.DoResLua(kLuaResourceType, kGlobalVarChunk)) {
      zin::DebugRecord(kRecGlobalVarFailed);
      return zin::RunExitCode();
    }
    // Before the install chunk, which reads its texts as it runs.
    std::string lang = zin::ChooseRunLanguage(zin::WideToUtf8(zin::W(zin::LanguageOption(g_command_line))),
                                              U8(e.GetGlobalText(zin::kGlobalLanguage)));
    e.SetGlobalText(zin::kGlobalLanguageUsed, zin::Utf8ToWide(lang));
    if (!e.DoResLua(kLuaResourceType, kInstallChunk)) {
      zin::DebugRecord(kRecInstallChunkFailed);
      return zin::RunExitCode();
    }
    if (!HasNeededRights()) return zin::RunExitCode();
    instance = CreateAppInstance(BuildMutexName(e, &g_app_id));
    // A run of this product that was killed or failed is settled before
    // anything else (its own journal says whether it rolls back or commits).
    std::wstring configured = e.GetGlobalText(kGlobalInstallPath);
    wchar_t expanded[MAX_PATH] = {};
    DWORD n = ::ExpandEnvironmentStringsW(configured.c_str(), expanded, MAX_PATH);
    std::vector<std::wstring> folders;
    if (n > 0 && n <= MAX_PATH && expanded[0]) folders.push_back(expanded);
    zin::tx::RecoverAtStart(e.GetGlobalText(kGlobalRegSubKey), folders);
  }
  if (instance.other_running && !g_command_line.Has(kSilentOption)) {
    zin::NoteRunFailure(zin::kExitAnotherInstall);
    ZIN_LOG("another installer of the product is running: this one ends");
    zin::DebugRecord(L"CreateAppInstance return true");
    return zin::RunExitCode();
  }

  // Ends with this function, before the static objects go.
  const zin::UniqueInit com = zin::InitCom();
  CInstallMgr::Instance().BeforeInit();
  std::wstring folder;
  const bool folder_given = FolderFromCommandLine(g_command_line, &folder);
  if (folder_given) {
    ZIN_LOG("install folder from the command line: \"{}\"", U8(folder));
    ZINScriptEngine::Lock().SetGlobalText(kGlobalInstallPath, folder);
  }

  const bool silent = DecideSilent();
  std::wstring normal;
  std::string why;
  if (silent && folder_given && !zin::AcceptInstallFolder(folder, &normal, &why)) {
    // A folder the caller named is not swapped for another one.
    ZIN_LOG("install folder \"{}\" of /D= refused ({}): nothing is installed", U8(folder), why);
    zin::ShowMessageBox(nullptr, zin::UiText("box.path_invalid.text", kPathInvalidText) + L"\n" + folder,
                        zin::UiText("box.error.title", kErrorTitle), MB_OK | MB_ICONERROR);
    return zin::RunExitCode();
  }
  if (silent) {
    RunSilent();
    NoteRunSettled();
  } else if (!RunWindowed()) {
    return kExitNoWindow;
  }
  return zin::RunExitCode();
}
