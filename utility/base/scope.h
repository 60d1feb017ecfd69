// Scope guards and owning wrappers for Win32 resources.
#pragma once
#include <utility>

namespace zin {

// Runs a stored action when the scope ends, unless dismissed.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ScopeExit(ScopeExit&& o) noexcept : f_(std::move(o.f_)), active_(o.active_) { o.active_ = false; }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { if (active_) f_(); }
  void Dismiss() { active_ = false; }

 private:
  F f_;
  bool active_ = true;
};

template <class F>
ScopeExit<F> MakeScopeExit(F f) { return ScopeExit<F>(std::move(f)); }

// Owns one resource value T and releases it with Close(value) unless it equals Invalid.
template <class T, class Traits>
class Unique {
 public:
  Unique() = default;
  explicit Unique(T v) : v_(v) {}
  Unique(Unique&& o) noexcept : v_(o.release()) {}
  Unique& operator=(Unique&& o) noexcept { if (this != &o) reset(o.release()); return *this; }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  ~Unique() { reset(); }

  T get() const { return v_; }
  T* put() { reset(); return &v_; }
  explicit operator bool() const { return !Traits::IsInvalid(v_); }
  T release() { T v = v_; v_ = Traits::Invalid(); return v; }
  void reset(T v = Traits::Invalid()) {
    if (!Traits::IsInvalid(v_)) Traits::Close(v_);
    v_ = v;
  }

 private:
  T v_ = Traits::Invalid();
};

}  // namespace zin
