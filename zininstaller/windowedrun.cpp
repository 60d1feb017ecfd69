// The windowed run: skin package, DPI awareness, HTTP library, statistics,
// the installer window and the shutdown in reverse order.
#include <windows.h>

#include "appglobals.h"
#include "http/chttpclient.h"
#include "cvybaselog.h"
#include "dlginstall.h"
#include "uilib.h"
#include "vystatmodule.h"
#include "win32util.h"
#include "winhandles.h"

#ifndef ZIN_STAT_DISPATCH_HOST
#define ZIN_STAT_DISPATCH_HOST "127.0.0.1"
#endif
#ifndef ZIN_PRODUCT_KEY
#define ZIN_PRODUCT_KEY "SOFTWARE\\Zelvo"
#endif
#define ZIN_WIDEN2(s) L##s
#define ZIN_WIDEN(s) ZIN_WIDEN2(s)

namespace {

// Hands the skin package to the toolkit; false when the run must end.
bool LoadSkinPackage() {
  zin::ResourceBytes skin = zin::LoadResourceBytes(nullptr, MAKEINTRESOURCEW(kSkinResourceId), kSkinResourceType);
  if (!skin.found) {
    ZIN_ERROR_TRIPLET(L"");
    return false;
  }
  if (!skin.data) {
    ZIN_ERROR_TRIPLET(L"LockResource failed.");
    return false;
  }
  if (skin.size == 0) {
    zin::DebugRecord(L"ResSize == 0\r\n");
    return false;
  }
  skinui::CPaintManagerUI::SetResourceZip(skin.data, skin.size, L"");
  return true;
}

// Per-monitor DPI awareness where the system offers it (Shcore.dll from the
// system folder only).
void SetDpiAwareness() {
  zin::UniqueLibrary shcore(zin::LoadSystemLibrary(L"Shcore.dll"));
  if (!shcore) return;
  using Fn = HRESULT(WINAPI*)(int);
  auto fn = zin::GetProc<Fn>(shcore.get(), "SetProcessDpiAwareness");
  if (fn) fn(2);
}

}  // namespace

bool RunWindowed() {
  skinui::CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
  if (!LoadSkinPackage()) return true;
  SetDpiAwareness();
  zin::HttpGlobalInit();
  auto stat = zin::VYStatModuleSingleton::Instance();
  stat->Init(g_app_id, ZIN_WIDEN(ZIN_PRODUCT_KEY), ZIN_WIDEN(ZIN_STAT_DISPATCH_HOST), L"");

  {
    CDlgInstall dlg;
    HWND wnd = dlg.Create(nullptr, L"", 0x96C80000, 0x100, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
    // Without a window nothing would ever post the quit message.
    if (wnd) {
      skinui::CPaintManagerUI::MessageLoop();
    } else {
      const DWORD err = ::GetLastError();
      ZIN_LOG("the installer window could not be created (error {}): nothing is installed", err);
      zin::DebugRecord(L"installer window not created, errcode: %ld\r\n", static_cast<long>(err));
    }
    skinui::CPaintManagerUI::Term();
    stat->Uninit();
    zin::HttpGlobalCleanup();
    if (!g_log_path.empty()) ::MoveFileExW(g_log_path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return wnd != nullptr;
  }
}
