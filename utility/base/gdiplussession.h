// The process's GDI+ session, started on first use and shut down at exit.
// gdiplus.dll is loaded from the system folder at run time.
#pragma once
#include <windows.h>

namespace zin {

class GdiplusSession {
 public:
  static GdiplusSession& Instance();
  ~GdiplusSession();
  HMODULE module() const { return module_; }
  bool started() const { return token_ != 0; }

 private:
  GdiplusSession();
  HMODULE module_ = nullptr;
  ULONG_PTR token_ = 0;
};

}  // namespace zin
