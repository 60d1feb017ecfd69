// Test driver of the statistics library: loads the DLL named first and calls
// its exports as the remaining arguments say, printing each result:
//   qmstatdrv LIB.dll init | unionid N | appid N | level N | version TEXT |
//     version_ex A B C D | dispatch H P | install_addr H P | online_addr H P |
//     action_addr H P | loginout_addr H P | proxy H P | mutil ID[,ID...] FLAGS |
//     action ID | online | offline | install N | app_install A N |
//     post URL BODY|- JSON | close MS | sleep MS | bad  ...
// "bad" calls every export that takes pointers with null, unreadable and
// unterminated arguments. Output lines: "<op>=<result> ms=<elapsed>".
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32util.h"

namespace {

// wmain sets this once before the first operation; Get reads it for each lookup, so neither
// CallBad nor the operation loop may run before the load has succeeded.
HMODULE g_lib;

// Looks the export up afresh on each call and ends the process with code 3 when it is absent, so
// callers use the returned pointer without a null check.
template <class F>
F Get(const char* name) {
  F f = zin::GetProc<F>(g_lib, name);
  if (!f) {
    std::printf("missing=%s\n", name);
    // ExitProcess bypasses the C runtime's own exit, so the line is flushed first.
    std::fflush(stdout);
    ExitProcess(3);
  }
  return f;
}

using Addr = void(__stdcall*)(const char*, int);
using Word = void(__stdcall*)(uint32_t);
using IntWord = int(__stdcall*)(uint32_t);
using Void = int(__stdcall*)();

// With length -1 the count includes the terminating NUL: "ab" gives n = 3 and a string of 2. The
// second call then writes its NUL onto the string's own terminator. Empty input or a failed
// conversion yields an empty string.
std::string Narrow(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  return s;
}

// Flushing each line keeps the results printed so far if a later library call crashes the process.
void Print(const std::string& op, long long result, ULONGLONG start) {
  std::printf("%s=%lld ms=%llu\n", op.c_str(), result, GetTickCount64() - start);
  std::fflush(stdout);
}

void CallBad() {
  // One readable page of 'a' without a NUL, followed by an inaccessible page.
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  // One allocation of two pages makes them adjacent, so a read that runs past the first page
  // faults at its very next byte.
  char* base = static_cast<char*>(VirtualAlloc(nullptr, si.dwPageSize * 2, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  DWORD old;
  VirtualProtect(base + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old);
  memset(base, 'a', si.dwPageSize);
  const char* unterminated = base;
  const char* wild = base + si.dwPageSize;  // no access
  std::vector<std::string> long_text{std::string(5000, 'h')};
  const char* texts[] = {nullptr, unterminated, wild, long_text[0].c_str(), "bad host name!"};
  for (const char* name : {"stat_dispatch_addr", "stat_install_addr", "stat_online_addr", "stat_action_addr",
                           "stat_loginout_addr", "stat_proxy"})
    for (const char* t : texts) Get<Addr>(name)(t, 80);
  // Ports 0 and 70000 lie outside 1 to 65535; cut to 16 bits, 70000 would turn into 4464.
  Get<Addr>("stat_install_addr")("127.0.0.1", 0);
  Get<Addr>("stat_install_addr")("127.0.0.1", 70000);
  auto version = Get<void(__stdcall*)(const char*)>("stat_version");
  for (const char* t : texts) version(t);
  auto mutil = Get<void(__stdcall*)(const uint32_t*, uint32_t, uint32_t)>("stat_mutilaction");
  uint32_t one = 1;
  mutil(nullptr, 1, 256);
  mutil(&one, 0, 256);
  // The count is far beyond the single id behind the pointer, and count * 4 no longer fits in 32
  // bits.
  mutil(&one, 0xFFFFFFFFu, 256);
  mutil(reinterpret_cast<const uint32_t*>(wild), 1, 256);
  // The first id occupies the last four readable bytes; the second would start in the inaccessible
  // page.
  mutil(reinterpret_cast<const uint32_t*>(base + si.dwPageSize - 4), 2, 256);  // runs into the guard
  auto post = Get<int(__stdcall*)(const char*, const char*, int, int)>("stat_http_post");
  int r = 0;
  // The results are ORed together, so bad_post_any prints 0 only if every post in this function
  // returned 0.
  for (const char* t : texts) r |= post(t, nullptr, 0, 1);
  r |= post("http://127.0.0.1:1/x", unterminated, 0, 1);
  r |= post("http://127.0.0.1:1/x", wild, 10, 1);
  r |= post("http://127.0.0.1:1/x", "abc", -5, 1);
  // The length claims ten bytes more than the readable page holds, 4106 for a page of 4096.
  r |= post("http://127.0.0.1:1/x", unterminated, static_cast<int>(si.dwPageSize) + 10, 1);
  r |= post("not a url", nullptr, 0, 1);
  r |= post("ftp://127.0.0.1/x", nullptr, 0, 1);
  std::printf("bad_post_any=%d\n", r);
  // MEM_RELEASE requires size 0 and the address that VirtualAlloc returned; it frees both pages at
  // once.
  VirtualFree(base, 0, MEM_RELEASE);
}

}  // namespace

// Runs the operations in the order given. Each branch reads its arguments relative to i and then
// advances i past them; the loop's own ++i steps over the operation name. Exit codes: 1 when the
// library does not load, 2 for a missing library argument or an unknown operation, 3 from Get.
int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  g_lib = LoadLibraryW(argv[1]);
  std::printf("load=%d\n", g_lib ? 1 : 0);
  std::fflush(stdout);
  if (!g_lib) return 1;
  std::vector<std::string> a;
  for (int i = 2; i < argc; ++i) a.push_back(Narrow(argv[i]));
  // A missing or non-numeric argument becomes 0, and "-1" becomes 4294967295, which gives a short
  // way to pass the largest value.
  auto num = [&](size_t i) { return i < a.size() ? static_cast<uint32_t>(strtoul(a[i].c_str(), nullptr, 10)) : 0u; };
  auto str = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string op = a[i];
    ULONGLONG t0 = GetTickCount64();
    // Only the low byte is kept, because a function returning bool defines just that byte of the
    // return register; 0x100 would print as 0.
    if (op == "init") Print(op, Get<Void>("stat_init")() & 0xFF, t0);
    else if (op == "unionid" || op == "appid" || op == "level") {
      // The comma operator finishes the call before ++i, so num(i + 1) still sees the index of the
      // operation name.
      Get<Word>(("stat_" + op).c_str())(num(i + 1)), ++i;
      Print(op, 0, t0);
    } else if (op == "version") {
      Get<void(__stdcall*)(const char*)>("stat_version")(str(i + 1).c_str()), ++i;
      Print(op, 0, t0);
    } else if (op == "version_ex") {
      Get<void(__stdcall*)(uint32_t, uint32_t, uint32_t, uint32_t)>("stat_version_ex")(num(i + 1), num(i + 2),
                                                                                        num(i + 3), num(i + 4));
      i += 4;
      Print(op, 0, t0);
    } else if (op == "dispatch" || op == "install_addr" || op == "online_addr" || op == "action_addr" ||
               op == "loginout_addr" || op == "proxy") {
      // "dispatch" is the one name that lacks the _addr suffix of its export; "proxy" simply
      // becomes stat_proxy.
      std::string name = op == "dispatch" ? "stat_dispatch_addr" : "stat_" + op;
      std::string h = str(i + 1);
      Get<Addr>(name.c_str())(h.c_str(), static_cast<int>(num(i + 2)));
      i += 2;
      Print(op, 0, t0);
    } else if (op == "mutil") {
      std::vector<uint32_t> ids;
      std::string list = str(i + 1);
      // strtoul moves p past the digits it used: "5,7" pushes 5, steps over the comma, pushes 7
      // and stops at the NUL. Text that is not a number pushes 0 and leaves p in place, so the
      // break is what ends the loop. An empty list passes a count of 0.
      for (char* p = &list[0]; *p;) {
        ids.push_back(strtoul(p, &p, 10));
        if (*p == ',') ++p;
        else break;
      }
      Get<void(__stdcall*)(const uint32_t*, uint32_t, uint32_t)>("stat_mutilaction")(
          ids.data(), static_cast<uint32_t>(ids.size()), num(i + 2));
      i += 2;
      Print(op, 0, t0);
    } else if (op == "action") {
      Get<Word>("stat_action")(num(i + 1)), ++i;
      Print(op, 0, t0);
    } else if (op == "online" || op == "offline") {
      Get<Void>(("stat_" + op).c_str())();
      Print(op, 0, t0);
    } else if (op == "install") {
      int r = Get<IntWord>("stat_install")(num(i + 1));
      ++i;
      Print(op, r, t0);
    } else if (op == "app_install") {
      int r = Get<int(__stdcall*)(uint32_t, uint32_t)>("stat_app_install")(num(i + 1), num(i + 2));
      i += 2;
      Print(op, r, t0);
    } else if (op == "post") {
      std::string url = str(i + 1), body = str(i + 2);
      // "-" passes a null body with length 0, while an empty argument passes a valid pointer with
      // length 0, so both cases can be exercised.
      bool null_body = body == "-";
      int r = Get<int(__stdcall*)(const char*, const char*, int, int)>("stat_http_post")(
          url.c_str(), null_body ? nullptr : body.c_str(), null_body ? 0 : static_cast<int>(body.size()),
          static_cast<int>(num(i + 3)));
      i += 3;
      Print(op, r, t0);
    } else if (op == "close") {
      Get<Word>("stat_close")(num(i + 1)), ++i;
      Print(op, 0, t0);
    } else if (op == "sleep") {
      // Prints no result line, unlike the other known operations.
      Sleep(num(i + 1)), ++i;
    } else if (op == "bad") {
      CallBad();
      Print(op, 0, t0);
    } else {
      std::printf("unknown=%s\n", op.c_str());
      return 2;
    }
  }
  // Unloading comes before the last line, so "end=1" also shows that FreeLibrary returned.
  FreeLibrary(g_lib);
  std::printf("end=1\n");
  std::fflush(stdout);
  return 0;
}
