// accdump CLASS: prints the accessibility tree of the window of that class,
// one control a line: description, name, role, state (hex), value, x,y,w,h.
// accdump --shadow: the rectangle and visibility of the drop-shadow window.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {
// Takes ownership of b and frees it, so a string may be passed only once. The first conversion
// call only measures: the length comes from SysStringLen, so no terminator is counted. A null b
// gives an empty field.
std::string U8(BSTR b) {
  if (!b) return "";
  int n = WideCharToMultiByte(CP_UTF8, 0, b, SysStringLen(b), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, b, SysStringLen(b), &s[0], n, nullptr, nullptr);
  SysFreeString(b);
  return s;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  if (wcscmp(argv[1], L"--shadow") == 0) {
    HWND s = FindWindowW(L"SkinUIShadow", nullptr);
    if (!s) return 1;
    RECT r;
    GetWindowRect(s, &r);
    printf("%ld %ld %ld %ld %d\n", r.left, r.top, r.right - r.left, r.bottom - r.top, IsWindowVisible(s) ? 1 : 0);
    return 0;
  }
  CoInitialize(nullptr);
  HWND w = FindWindowW(argv[1], nullptr);
  if (!w) return 1;
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(w, DWORD(OBJID_CLIENT), IID_IAccessible, (void**)&acc)) || !acc) return 3;
  long count = 0;
  acc->get_accChildCount(&count);
  for (long i = 1; i <= count; ++i) {
    // Child ids start at 1, since 0 (CHILDID_SELF) means the window's own object.
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = i;
    // Starting from null matters: a getter that supplies no string leaves its pointer null, and U8
    // turns that into an empty column.
    BSTR name = nullptr, desc = nullptr, value = nullptr;
    acc->get_accName(v, &name);
    acc->get_accDescription(v, &desc);
    acc->get_accValue(v, &value);
    VARIANT role, state;
    VariantInit(&role);
    VariantInit(&state);
    acc->get_accRole(v, &role);
    acc->get_accState(v, &state);
    long x = 0, y = 0, cx = 0, cy = 0;
    acc->accLocation(&x, &y, &cx, &cy, v);
    // The temporary strings live until the end of the whole printf statement, so their c_str()
    // pointers stay valid during the call.
    printf("%s\t%s\t%ld\t%lx\t%s\t%ld,%ld,%ld,%ld\n", U8(desc).c_str(), U8(name).c_str(), role.lVal, state.lVal,
           U8(value).c_str(), x, y, cx, cy);
  }
  acc->Release();
  CoUninitialize();
  return 0;
}
