// The windowed run: skin package, DPI awareness, statistics, the installer window.
#include <windows.h>

#include "appglobals.h"
#include "cvybaselog.h"

namespace {

// The skin package resource "ZIP" 249, released when the scope ends.
struct SkinResource {
  HGLOBAL handle = nullptr;
  ~SkinResource() {
    if (handle) ::FreeResource(handle);
  }
};

}  // namespace

void RunWindowed() {
  HRSRC res = ::FindResourceW(nullptr, MAKEINTRESOURCEW(249), L"ZIP");
  SkinResource skin;
  if (res) skin.handle = ::LoadResource(nullptr, res);
  if (!res || !skin.handle) {
    ZIN_ERROR_TRIPLET(L"");
    return;
  }
  const void* data = ::LockResource(skin.handle);
  if (!data) {
    ZIN_ERROR_TRIPLET(L"LockResource failed.");
    return;
  }
  if (::SizeofResource(nullptr, res) == 0) {
    zin::DebugRecord(L"ResSize == 0\r\n");
    return;
  }
  // The skinned window arrives with the window toolkit; until then a run
  // with a skin package ends here like one without.
  zin::DebugRecord(L"windowed run: no window toolkit in this build\r\n");
}
