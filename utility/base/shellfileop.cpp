#include "shellfileop.h"

namespace zin {

std::wstring DoubleTerminated(const std::wstring& path) {
  std::wstring s = path;
  s.push_back(L'\0');  // c_str() adds the first zero after this one
  return s;
}

int ShellFileOp(UINT func, FILEOP_FLAGS flags, const std::wstring& from, const std::wstring* to) {
  std::wstring src = DoubleTerminated(from);
  std::wstring dst = to ? DoubleTerminated(*to) : std::wstring();
  SHFILEOPSTRUCTW op = {};
  op.hwnd = nullptr;
  op.wFunc = func;
  op.pFrom = src.c_str();
  op.pTo = to ? dst.c_str() : nullptr;
  op.fFlags = flags;
  op.lpszProgressTitle = nullptr;
  op.hNameMappings = nullptr;
  return ::SHFileOperationW(&op);
}

}  // namespace zin
