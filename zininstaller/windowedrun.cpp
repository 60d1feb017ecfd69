// The windowed run: skin package, DPI awareness, HTTP library, statistics,
// the installer window and the shutdown in reverse order.
#include <windows.h>

#include "appglobals.h"
#include "contract.h"
#include "http/chttpclient.h"
#include "cvybaselog.h"
#include "dlginstall.h"
#include "strconv.h"
#include "uilib.h"
#include "uitexts.h"
#include "vystatmodule.h"
#include "win32util.h"
#include "winhandles.h"

namespace {

// A text packaging built into this installer; empty when it wrote none.
std::wstring BuiltInText(const wchar_t* name) {
  zin::ResourceBytes res = zin::LoadResourceBytes(nullptr, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!res.data) return std::wstring();
  return std::wstring(static_cast<const wchar_t*>(res.data), res.size / sizeof(wchar_t));
}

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
  // Pictures with texts in them come in the run's language where the skin has them.
  skinui::CPaintManagerUI::SetImageLanguage(zin::Utf8ToWide(zin::RunLanguage()));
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
  stat->Init(g_app_id, BuiltInText(kProductKeyResource), BuiltInText(kStatHostResource), L"");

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
