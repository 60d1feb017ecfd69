// Entry point: start-up, single instance and the choice of run mode.
#include <windows.h>
#include <objbase.h>
#include <sddl.h>

#include <string>

#include "appglobals.h"
#include "cvybaselog.h"
#include "gdiplussession.h"
#include "installmgr.h"
#include "strconv.h"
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

const std::u16string kListenOption = u"InstallListenWnd";
const std::u16string kSilentOption = u"InstallSlience";

std::u16string U16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

std::wstring BuildLogPath() {
  wchar_t tmp[MAX_PATH] = {};
  DWORD n = ::GetTempPathW(MAX_PATH, tmp);
  std::wstring path = (n > 0 && n < MAX_PATH) ? tmp : L"";
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + L"Install.log";
}

std::wstring BuildMutexName(int* app_id) {
  ZINScriptEngine& e = ZINScriptEngine::Instance();
  std::wstring guid = e.GetGlobalText("global_install_mutex_guid");
  *app_id = e.GetGlobalInt("global_app_id");
  if (!guid.empty()) {
    *app_id = 0;
    return guid.substr(0, MAX_PATH - 1);
  }
  std::wstring name = L"Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}";
  if (*app_id != 0) name += std::to_wstring(*app_id);
  return name.substr(0, MAX_PATH - 1);
}

// Every user may wait on and open the mutex; only the system and
// administrators may change it.
const wchar_t kMutexSddl[] = L"D:(A;;0x00100001;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)";

struct AppInstance {
  HANDLE handle = nullptr;   // non-null when another installer holds the mutex
  bool other_running = false;
};

AppInstance CreateAppInstance(const std::wstring& name) {
  AppInstance r;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ::ConvertStringSecurityDescriptorToSecurityDescriptorW(kMutexSddl, SDDL_REVISION_1, &sd, nullptr);
  SECURITY_ATTRIBUTES sa = {sizeof sa, sd, TRUE};
  HANDLE h = ::CreateMutexW(sd ? &sa : nullptr, FALSE, name.c_str());
  DWORD err = ::GetLastError();
  if (sd) ::LocalFree(sd);
  if (h && err == ERROR_ALREADY_EXISTS) {
    r.handle = h;
    r.other_running = true;
  } else if (!h && err == ERROR_ACCESS_DENIED) {
    // It exists but we may not open it: another installer holds it.
    r.other_running = true;
  }
  if (r.other_running) {
    if (HWND wnd = ::FindWindowW(L"CDlgInstall", nullptr)) ::SwitchToThisWindow(wnd, TRUE);
  }
  return r;
}

void RunSilent() {
  ZINScriptEngine& e = ZINScriptEngine::Instance();
  CInstallMgr& mgr = CInstallMgr::Instance();
  {
    std::lock_guard<std::mutex> hold(mgr.EngineLock());
    e.SetGlobalBool("global_ss_install", true);
    zin::DebugRecord(L"global_ss_install==true ~!\r\n");
    zin::DebugRecord(L"start ss install!");
    e.SetGlobalText("InstallPath", e.GetGlobalText("global_install_path"));
  }
  mgr.BeforeInstall();
  mgr.OnInstall();
  mgr.BeforeComplete();
  mgr.AfterComplete();
  ::SendMessageW(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(g_listen_wnd)),
                 WM_LISTENER_INSTALL_DONE, 0, 0);
  ::CoUninitialize();
  ::MoveFileExW(g_log_path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool DecideSilent() {
  ZINScriptEngine& e = ZINScriptEngine::Instance();
  std::lock_guard<std::mutex> hold(CInstallMgr::Instance().EngineLock());
  bool enable = e.GetGlobalBool("global_enable_ss_install");
  std::u16string v;
  bool forced = g_command_line.Lookup(kSilentOption, &v) && v == u"true";
  if (forced) return true;
  return enable && e.GetGlobalBool("global_ss_install");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  g_log_path = BuildLogPath();
  ::DeleteFileW(g_log_path.c_str());
  zin::CVYBaseLog::Instance().InitLogger(zin::WideToAnsi(g_log_path));

  g_command_line.Parse(U16(::GetCommandLineW()));
  std::u16string listen;
  g_listen_wnd = g_command_line.Lookup(kListenOption, &listen) ? zin::ParseDecimalPrefix(listen) : 0;

  ZINScriptEngine& e = ZINScriptEngine::Instance();
  AppInstance instance;
  {
    std::lock_guard<std::mutex> hold(CInstallMgr::Instance().EngineLock());
    if (!e.DoResLua(L"LUA", L"GLOBAL_VAR.LUAC")) {
      zin::DebugRecord(L"DoResLua failed, GLOBAL_VAR.LUAC");
      return 0;
    }
    if (!e.DoResLua(L"LUA", L"INSTSCRIPT.LUAC")) {
      zin::DebugRecord(L"DoResLua failed, INSTSCRIPT.LUAC");
      return 0;
    }
    instance = CreateAppInstance(BuildMutexName(&g_app_id));
  }
  auto close_instance = [&] {
    if (instance.handle) ::CloseHandle(instance.handle);
  };
  if (instance.other_running && !g_command_line.Has(kSilentOption)) {
    zin::DebugRecord(L"CreateAppInstance return true");
    close_instance();
    return 0;
  }

  ::CoInitialize(nullptr);
  CInstallMgr::Instance().BeforeInit();

  if (DecideSilent())
    RunSilent();
  else
    RunWindowed();
  close_instance();
  return 0;
}
