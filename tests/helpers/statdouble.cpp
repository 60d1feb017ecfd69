// A stand-in statistics library for tests: exports the twenty stat_ names
// (stdcall) and appends one line per call, with its arguments, to
// "statcalls.txt" beside itself. Environment: STATDOUBLE_INIT (stat_init's
// result, default 1), STATDOUBLE_DELAY_MS (stat_mutilaction holds that long
// and first creates "inflight" beside itself).
#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Initialised in DllMain at load, before an export can be called; serialises Record between
// threads.
CRITICAL_SECTION g_cs;
// The library's folder with its trailing backslash, so file names are appended directly.
wchar_t g_dir[MAX_PATH];
DWORD g_load_thread;

// Opens and closes the file for each line, so a finished line stays there however the process
// ends. The lock matters because the file is not shared for writing: a second thread opening it
// meanwhile would fail and its line would be dropped silently.
void Record(const std::string& line) {
  EnterCriticalSection(&g_cs);
  std::wstring path = std::wstring(g_dir) + L"statcalls.txt";
  // Append access puts each write at the end of the file, so lines from earlier runs are kept;
  // read sharing lets a test look at the file meanwhile.
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    std::string l = line + "\n";
    DWORD n;
    WriteFile(f, l.data(), static_cast<DWORD>(l.size()), &n, nullptr);
    CloseHandle(f);
  }
  LeaveCriticalSection(&g_cs);
}

// The result is limited to 511 characters; longer arguments are cut off in the record.
std::string Fmt(const char* fmt, ...) {
  char b[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(b, sizeof(b), fmt, ap);
  va_end(ap);
  return b;
}

// "main" when called on the thread that loaded the library, else "worker".
const char* Thread() { return GetCurrentThreadId() == g_load_thread ? "main" : "worker"; }

// 1 when the calling thread already has a single-threaded COM apartment.
int ComSta() {
  // S_FALSE means the thread was already initialised in this same mode. S_OK means this call
  // created the apartment itself, and a multithreaded apartment makes the call fail; both give 0.
  // Each successful call, S_FALSE included, must be balanced by CoUninitialize.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr == S_FALSE ? 1 : 0;
}

// An unset or empty variable gives the fallback, but text that is not a number gives 0.
int EnvInt(const char* name, int fallback) {
  const char* v = getenv(name);
  return v && *v ? atoi(v) : fallback;
}

}  // namespace

// Process attach runs on the thread that loads the library, which is why its id is what Thread
// later compares against.
BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    InitializeCriticalSection(&g_cs);
    g_load_thread = GetCurrentThreadId();
    DWORD n = GetModuleFileNameW(inst, g_dir, MAX_PATH);
    while (n > 0 && g_dir[n - 1] != L'\\') --n;
    g_dir[n] = L'\0';
  }
  return TRUE;
}

extern "C" {
#define EXPORT __declspec(dllexport)
EXPORT int __stdcall stat_init() {
  Record(Fmt("stat_init thread=%s", Thread()));
  return EnvInt("STATDOUBLE_INIT", 1);
}
// A null pointer is replaced by the text "(null)" here and in the other exports that take strings,
// since passing null to %s is undefined.
EXPORT void __stdcall stat_proxy(const char* h, int p) { Record(Fmt("stat_proxy %s %d", h ? h : "(null)", p)); }
EXPORT void __stdcall stat_dispatch_addr(const char* h, int p) {
  Record(Fmt("stat_dispatch_addr %s %d thread=%s", h ? h : "(null)", p, Thread()));
}
EXPORT void __stdcall stat_online_addr(const char* h, int p) { Record(Fmt("stat_online_addr %s %d", h ? h : "(null)", p)); }
EXPORT void __stdcall stat_action_addr(const char* h, int p) { Record(Fmt("stat_action_addr %s %d", h ? h : "(null)", p)); }
EXPORT void __stdcall stat_install_addr(const char* h, int p) { Record(Fmt("stat_install_addr %s %d", h ? h : "(null)", p)); }
EXPORT void __stdcall stat_loginout_addr(const char* h, int p) { Record(Fmt("stat_loginout_addr %s %d", h ? h : "(null)", p)); }
EXPORT void __stdcall stat_unionid(uint32_t v) { Record(Fmt("stat_unionid %u", v)); }
EXPORT void __stdcall stat_appid(uint32_t v) { Record(Fmt("stat_appid %u", v)); }
EXPORT void __stdcall stat_level(uint32_t v) { Record(Fmt("stat_level %u", v)); }
EXPORT void __stdcall stat_version(const char* t) { Record(Fmt("stat_version %s", t ? t : "(null)")); }
EXPORT void __stdcall stat_version_ex(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Record(Fmt("stat_version_ex %u %u %u %u", a, b, c, d));
}
EXPORT void __stdcall stat_online() { Record("stat_online"); }
EXPORT void __stdcall stat_offline() { Record(Fmt("stat_offline thread=%s", Thread())); }
EXPORT void __stdcall stat_action(uint32_t v) { Record(Fmt("stat_action %u", v)); }
EXPORT void __stdcall stat_mutilaction(const uint32_t* ids, uint32_t n, uint32_t w) {
  std::string list;
  // Lists at most 16 ids, while the full count n is recorded beside them; null ids give an empty
  // list. Ids 5 and 7 become "5,7".
  for (uint32_t i = 0; ids && i < n && i < 16; ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  int delay = EnvInt("STATDOUBLE_DELAY_MS", 0);
  if (delay > 0) {
    // The marker appears before the wait and the call is recorded after it, so a test that sees
    // "inflight" can act while the call is still running. The marker is not removed here.
    std::wstring mark = std::wstring(g_dir) + L"inflight";
    HANDLE f = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    Sleep(static_cast<DWORD>(delay));
  }
  Record(Fmt("stat_mutilaction [%s] %u %u thread=%s com=%d", list.c_str(), n, w, Thread(), ComSta()));
}
EXPORT int __stdcall stat_install(uint32_t v) { Record(Fmt("stat_install %u", v)); return 1; }
EXPORT void __stdcall stat_close(uint32_t v) { Record(Fmt("stat_close %u thread=%s", v, Thread())); }
EXPORT int __stdcall stat_app_install(uint32_t a, uint32_t b) { Record(Fmt("stat_app_install %u %u", a, b)); return 1; }
EXPORT int __stdcall stat_http_post(const char* u, const char* b, int n, int f) {
  // The body is printed up to its NUL, not up to n, so it has to be terminated; n is recorded as
  // given.
  Record(Fmt("stat_http_post %s %s %d %d", u ? u : "(null)", b ? b : "(null)", n, f));
  return 1;
}
}
