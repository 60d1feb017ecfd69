// Drives a skinned window for the tests through window messages and reads it
// through its accessibility tree:
//   wintool dump CLASS                 one control a line: name, text, role, state (hex), value, x,y,w,h (client)
//   wintool click CLASS NAME           mouse move, button down and up at the control's centre
//   wintool key CLASS VK [--sys]       WM_KEYDOWN/UP (WM_SYSKEYDOWN/UP with the Alt bit)
//   wintool origin CLASS               screen position of the client area: x y
//   wintool syscmd CLASS CODE          posts WM_SYSCOMMAND with CODE (decimal)
//   wintool settext CLASS NAME TEXT    sets an edit's text
//   wintool settextfile CLASS NAME FILE  the same with the UTF-8 text of FILE (line breaks kept)
//   wintool watch CLASS NAME OUT SECS  appends each new "text<TAB>value" of the control until the
//                                      window is gone or SECS have passed
// Exit 0 on success, 1 when the window or control is missing.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string U8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  if (n) WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

std::wstring Take(BSTR b) {
  std::wstring s = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
  if (b) SysFreeString(b);
  return s;
}

struct Item {
  long id;
  std::wstring name, text, value;
  long role = 0, state = 0;
  RECT rc{};  // client coordinates
};

IAccessible* Open(HWND w) {
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(w, DWORD(OBJID_CLIENT), IID_IAccessible, (void**)&acc))) return nullptr;
  return acc;
}

std::vector<Item> Read(HWND w, IAccessible* acc) {
  std::vector<Item> out;
  long count = 0;
  if (FAILED(acc->get_accChildCount(&count))) return out;
  for (long i = 1; i <= count; ++i) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = i;
    Item it;
    it.id = i;
    BSTR b = nullptr;
    acc->get_accDescription(v, &b);
    it.name = Take(b);
    b = nullptr;
    acc->get_accName(v, &b);
    it.text = Take(b);
    b = nullptr;
    acc->get_accValue(v, &b);
    it.value = Take(b);
    VARIANT role, state;
    VariantInit(&role);
    VariantInit(&state);
    acc->get_accRole(v, &role);
    acc->get_accState(v, &state);
    it.role = role.lVal;
    it.state = state.lVal;
    long x = 0, y = 0, cx = 0, cy = 0;
    acc->accLocation(&x, &y, &cx, &cy, v);
    POINT p{x, y};
    ScreenToClient(w, &p);
    it.rc = RECT{p.x, p.y, p.x + cx, p.y + cy};
    out.push_back(it);
  }
  return out;
}

const Item* Find(const std::vector<Item>& items, const std::wstring& name) {
  for (auto& it : items)
    if (it.name == name) return &it;
  return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring verb = argv[1];
  CoInitialize(nullptr);
  HWND w = FindWindowW(argv[2], nullptr);
  if (!w) return 1;
  if (verb == L"origin") {
    POINT p{0, 0};
    ClientToScreen(w, &p);
    printf("%ld %ld\n", p.x, p.y);
    return 0;
  }
  if (verb == L"syscmd" && argc > 3) {
    PostMessageW(w, WM_SYSCOMMAND, WPARAM(_wtoi(argv[3])), 0);
    return 0;
  }
  if (verb == L"key" && argc > 3) {
    bool sys = argc > 4 && std::wstring(argv[4]) == L"--sys";
    WPARAM vk = WPARAM(_wtoi(argv[3]));
    LPARAM down = 1 | (sys ? (1 << 29) : 0), up = down | (1u << 30) | (1u << 31);
    PostMessageW(w, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
    PostMessageW(w, sys ? WM_SYSKEYUP : WM_KEYUP, vk, up);
    return 0;
  }
  IAccessible* acc = Open(w);
  if (!acc) return 3;
  int rc = 0;
  if (verb == L"dump") {
    for (auto& it : Read(w, acc))
      printf("%s\t%s\t%ld\t%lx\t%s\t%ld,%ld,%ld,%ld\n", U8(it.name).c_str(), U8(it.text).c_str(), it.role,
             it.state, U8(it.value).c_str(), it.rc.left, it.rc.top, it.rc.right - it.rc.left,
             it.rc.bottom - it.rc.top);
  } else if (verb == L"click" && argc > 3) {
    auto items = Read(w, acc);
    const Item* it = Find(items, argv[3]);
    if (!it) {
      rc = 1;
    } else {
      LPARAM at = MAKELPARAM((it->rc.left + it->rc.right) / 2, (it->rc.top + it->rc.bottom) / 2);
      PostMessageW(w, WM_MOUSEMOVE, 0, at);
      PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageW(w, WM_LBUTTONUP, 0, at);
    }
  } else if ((verb == L"settext" || verb == L"settextfile") && argc > 4) {
    auto items = Read(w, acc);
    const Item* it = Find(items, argv[3]);
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = it ? it->id : 0;
    std::wstring value = argv[4];
    if (verb == L"settextfile") {
      FILE* f = _wfopen(argv[4], L"rb");
      if (!f) return 2;
      std::string bytes;
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      fclose(f);
      int m = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
      value.assign(m, L'\0');
      if (m) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), &value[0], m);
    }
    BSTR text = SysAllocStringLen(value.data(), UINT(value.size()));
    rc = it && SUCCEEDED(acc->put_accValue(v, text)) ? 0 : 1;
    SysFreeString(text);
  } else if (verb == L"watch" && argc > 5) {
    FILE* out = _wfopen(argv[4], L"ab");
    if (!out) return 2;
    DWORD until = GetTickCount() + DWORD(_wtoi(argv[5])) * 1000;
    auto items = Read(w, acc);
    const Item* it = Find(items, argv[3]);
    if (!it) rc = 1;
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = it ? it->id : 0;
    std::wstring last = L"\x1";
    while (it && IsWindow(w) && GetTickCount() < until) {
      BSTR b = nullptr;
      if (FAILED(acc->get_accName(v, &b))) break;
      std::wstring now = Take(b);
      b = nullptr;
      if (FAILED(acc->get_accValue(v, &b))) break;
      now += L"\t" + Take(b);
      if (now != last) {
        fprintf(out, "%s\n", U8(now).c_str());
        fflush(out);
        last = now;
      }
      Sleep(10);
    }
    fclose(out);
  } else {
    rc = 2;
  }
  acc->Release();
  return rc;
}
