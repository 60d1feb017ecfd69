// A COM server stand-in whose registration entry points do nothing: a fixed,
// harmless target for the registration functions under the fuzzer.
#include <windows.h>

extern "C" {
__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() { return S_OK; }
__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() { return S_OK; }
__declspec(dllexport) HRESULT STDAPICALLTYPE DllInstall(BOOL, LPCWSTR) { return S_OK; }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
