/*
 * Starts GDI+ once per process through entry points looked up at run time. The token doubles as
 * the state: nonzero means started, and only then does the destructor shut GDI+ down.
 */
#include "gdiplussession.h"

#include "win32util.h"
#include "winhandles.h"

namespace zin {
namespace {

// Passed by address to the DLL, so field order and types must match its layout.
struct StartupInput {  // GdiplusStartupInput, version 1
  UINT32 version = 1;
  void* debug_callback = nullptr;
  BOOL suppress_background_thread = FALSE;
  BOOL suppress_external_codecs = FALSE;
};
using StartupFn = int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);

}  // namespace

GdiplusSession& GdiplusSession::Instance() {
  static GdiplusSession session;
  return session;
}

GdiplusSession::GdiplusSession() {
  module_ = LoadSystemLibrary(L"gdiplus.dll");
  if (!module_) return;
  auto start = GetProc<StartupFn>(module_, "GdiplusStartup");
  StartupInput in;
  // A nonzero status is a failure; clearing the token makes started() false.
  if (!start || start(&token_, &in, nullptr) != 0) token_ = 0;
}

GdiplusSession::~GdiplusSession() {
  if (token_) {
    auto stop = GetProc<ShutdownFn>(module_, "GdiplusShutdown");
    if (stop) stop(token_);
  }
  // The module stays loaded until the process ends: GDI+ objects may outlive us.
}

}  // namespace zin
