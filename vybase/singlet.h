// Process-wide singleton with shared ownership: the first Instance() creates
// the object exactly once (thread-safe); the singleton's own reference is
// released at process exit.
#pragma once
#include <memory>

namespace zin {

template <class T>
class CSingleT {
 public:
  static std::shared_ptr<T> Instance() {
    static std::shared_ptr<T> instance(new T());
    return instance;
  }

 protected:
  CSingleT() = default;
  ~CSingleT() = default;
};

}  // namespace zin
