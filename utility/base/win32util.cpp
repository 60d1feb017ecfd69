#include "win32util.h"

namespace zin {

ResourceBytes LoadResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type) {
  ResourceBytes out;
  HRSRC info = ::FindResourceW(module, name, type);
  HGLOBAL loaded = info ? ::LoadResource(module, info) : nullptr;
  if (!loaded) return out;
  out.found = true;
  out.data = ::LockResource(loaded);
  out.size = ::SizeofResource(module, info);
  return out;
}

}  // namespace zin
