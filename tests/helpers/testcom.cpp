// A test COM server: DllRegisterServer writes HKCU\Software\ZinTest\TestCom
// (value "Server" = this DLL's path), DllUnregisterServer removes that key.
// Built with -DTESTCOM_REGISTER_ONLY it has no DllUnregisterServer; with
// -DTESTCOM_USES_DEP it imports testdep.dll.
#include <windows.h>

#ifdef TESTCOM_USES_DEP
extern "C" __declspec(dllimport) int TestDepValue();
#endif

namespace {

HMODULE g_module = nullptr;
const wchar_t kKey[] = L"Software\\ZinTest\\TestCom";

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
#ifdef TESTCOM_USES_DEP
  if (TestDepValue() != 42) return E_FAIL;
#endif
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(g_module, path, MAX_PATH);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  LONG r = RegSetValueExW(key, L"Server", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                          static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? S_OK : E_FAIL;
}

#ifndef TESTCOM_REGISTER_ONLY
extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  LONG r = RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
  return r == ERROR_SUCCESS ? S_OK : E_FAIL;
}
#endif
