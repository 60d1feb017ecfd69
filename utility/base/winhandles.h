// Owning wrappers for the Win32 handles, memory and COM objects the host uses:
// one template over a close function, one line per kind.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#include <winsvc.h>
#include <type_traits>
#include <utility>

#include "scope.h"

namespace zin {

// Owns one value of T and passes it to Close when the owner ends, unless it is
// none. For kernel handles both null and INVALID_HANDLE_VALUE are none (APIs
// disagree on which they return); MinusOneEmpty picks what an empty owner holds.
template <class T, auto Close, bool MinusOneEmpty = false>
class UniqueAny {
 public:
  UniqueAny() = default;
  explicit UniqueAny(T v) : v_(v) {}
  UniqueAny(UniqueAny&& o) noexcept : v_(o.release()) {}
  UniqueAny& operator=(UniqueAny&& o) noexcept { if (this != &o) reset(o.release()); return *this; }
  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;
  ~UniqueAny() { reset(); }

  T get() const { return v_; }
  T* put() { reset(); return &v_; }
  explicit operator bool() const { return !IsNone(v_); }
  T release() { T v = v_; v_ = None(); return v; }
  void reset(T v = None()) {
    if (!IsNone(v_)) Close(v_);
    v_ = v;
  }

  static T None() {
    if constexpr (MinusOneEmpty) return INVALID_HANDLE_VALUE;
    else return T{};
  }
  static bool IsNone(T v) {
    if constexpr (std::is_same_v<T, HANDLE>) return v == nullptr || v == INVALID_HANDLE_VALUE;
    else return v == T{};
  }

 private:
  T v_ = None();
};

namespace detail {
inline void FreeCoTask(void* p) { ::CoTaskMemFree(p); }
}  // namespace detail

using UniqueHandle = UniqueAny<HANDLE, &::CloseHandle>;          // events, mutexes, processes
using UniqueFile = UniqueAny<HANDLE, &::CloseHandle, true>;      // CreateFile, snapshots
using UniqueFind = UniqueAny<HANDLE, &::FindClose, true>;
using UniqueHKey = UniqueAny<HKEY, &::RegCloseKey>;
using UniqueLibrary = UniqueAny<HMODULE, &::FreeLibrary>;
using UniqueService = UniqueAny<SC_HANDLE, &::CloseServiceHandle>;
using UniqueLocal = UniqueAny<HLOCAL, &::LocalFree>;
using UniqueGlobal = UniqueAny<HGLOBAL, &::GlobalFree>;          // GlobalAlloc, e.g. clipboard data
template <class G> using UniqueGdi = UniqueAny<G, &::DeleteObject>;  // HBITMAP, HFONT, HRGN...
using UniqueMemDC = UniqueAny<HDC, &::DeleteDC>;                    // CreateCompatibleDC
template <class P> using UniqueCoTaskMem = UniqueAny<P*, &detail::FreeCoTask>;

// A window's DC from GetDC, given back to the same window.
class UniqueWindowDC {
 public:
  explicit UniqueWindowDC(HWND wnd) : wnd_(wnd), dc_(::GetDC(wnd)) {}
  ~UniqueWindowDC() { if (dc_) ::ReleaseDC(wnd_, dc_); }
  UniqueWindowDC(const UniqueWindowDC&) = delete;
  UniqueWindowDC& operator=(const UniqueWindowDC&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND wnd_;
  HDC dc_;
};

// Holds one reference on a COM interface.
template <class I>
class com_ptr {
 public:
  com_ptr() = default;
  explicit com_ptr(I* p) : p_(p) {}  // takes over a reference already counted
  com_ptr(com_ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  com_ptr& operator=(com_ptr&& o) noexcept { if (this != &o) { reset(); p_ = std::exchange(o.p_, nullptr); } return *this; }
  com_ptr(const com_ptr&) = delete;
  com_ptr& operator=(const com_ptr&) = delete;
  ~com_ptr() { reset(); }

  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  I** put() { reset(); return &p_; }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  // Another interface of the same object; empty when it has none.
  template <class J>
  com_ptr<J> query() const {
    com_ptr<J> out;
    if (p_) p_->QueryInterface(__uuidof(J), out.put_void());
    return out;
  }

 private:
  I* p_ = nullptr;
};

// COM or OLE initialisation of the calling thread, undone when the owner ends
// if it succeeded (an unbalanced CoUninitialize would end another owner's).
class UniqueInit {
 public:
  UniqueInit(HRESULT hr, void(WINAPI* undo)()) : hr_(hr), undo_(undo) {}
  UniqueInit(UniqueInit&& o) noexcept : hr_(o.hr_), undo_(std::exchange(o.undo_, nullptr)) {}
  UniqueInit(const UniqueInit&) = delete;
  UniqueInit& operator=(const UniqueInit&) = delete;
  UniqueInit& operator=(UniqueInit&&) = delete;
  ~UniqueInit() { if (undo_ && SUCCEEDED(hr_)) undo_(); }
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
  void(WINAPI* undo_)();
};

[[nodiscard]] inline UniqueInit InitCom(DWORD model = COINIT_APARTMENTTHREADED) {
  return UniqueInit(::CoInitializeEx(nullptr, model), &::CoUninitialize);
}
// OLE (drag and drop, the clipboard, shell links' OLE side) needs its own init.
[[nodiscard]] inline UniqueInit InitOle() {
  return UniqueInit(::OleInitialize(nullptr), &::OleUninitialize);
}

}  // namespace zin
