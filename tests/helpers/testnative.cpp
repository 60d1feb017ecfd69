// A DLL with exports for the native-call bridge tests: cdecl and stdcall
// functions with several arguments, a writer through a pointer, and results of
// each kind. Built with --kill-at, so stdcall names are undecorated.
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {
int g_calls = 0;
const char kAnsiHello[] = "\xC4\xE3\xBA\xC3";  // "你好" in code page 936
const wchar_t kWide[] = L"\u5BBD\u5B57\u7B26";  // "宽字符"
}  // namespace

extern "C" {

// Distinct weights show the order in which the arguments arrive.
__declspec(dllexport) int __cdecl tn_cdecl_sum(int a, int b, int c, int d) {
  ++g_calls;
  return a + 10 * b + 100 * c + 1000 * d;
}

__declspec(dllexport) int __stdcall tn_stdcall_sum(int a, int b, int c) {
  ++g_calls;
  return a + 10 * b + 100 * c;
}

// Writes n bytes of value at p; returns n.
__declspec(dllexport) int __stdcall tn_fill(unsigned char* p, int n, int value) {
  ++g_calls;
  for (int i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(value);
  return n;
}

__declspec(dllexport) uint32_t __stdcall tn_identity(uint32_t v) {
  ++g_calls;
  return v;
}

__declspec(dllexport) int __stdcall tn_strlen(const char* s) {
  ++g_calls;
  return s ? static_cast<int>(std::strlen(s)) : -1;
}

// Sets the thread's last error and returns 0.
__declspec(dllexport) int __stdcall tn_set_error(DWORD code) {
  ++g_calls;
  ::SetLastError(code);
  return 0;
}

__declspec(dllexport) int __stdcall tn_calls(void) { return g_calls; }
__declspec(dllexport) void* __stdcall tn_null(void) { return nullptr; }
__declspec(dllexport) const char* __stdcall tn_ansi(void) { return kAnsiHello; }
__declspec(dllexport) const wchar_t* __stdcall tn_wide(void) { return kWide; }

}  // extern "C"
