// The demo product's shell extension: an in-process COM server with a
// context-menu handler for files that adds one entry opening the file in the
// main program. Built three times, 32-bit and 64-bit, each with a configuration
// header (forced include) that defines ZELVO_CLSID_STR, ZELVO_HANDLER_NAME and
// ZELVO_MAIN_RELATIVE as wide strings.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <atomic>
#include <string>

#include "winhandles.h"

#ifndef ZELVO_CLSID_STR
#error ZELVO_CLSID_STR must name the class id
#endif
#ifndef ZELVO_HANDLER_NAME
#error ZELVO_HANDLER_NAME must name the handler
#endif
#ifndef ZELVO_MAIN_RELATIVE
#define ZELVO_MAIN_RELATIVE L"Zelvo.exe"
#endif

namespace {

// DllMain sets this on process attach, before ModulePath needs it. With a null handle
// GetModuleFileNameW returns the host process's path, not this DLL's.
HMODULE g_module = nullptr;
std::atomic<long> g_objects{0};
// Holds references to the factory as well as LockServer calls. DllCanUnloadNow needs both this and
// g_objects at zero before COM may unload the DLL.
std::atomic<long> g_locks{0};
const wchar_t kClsid[] = ZELVO_CLSID_STR;
const wchar_t kName[] = ZELVO_HANDLER_NAME;

CLSID ThisClsid() {
  CLSID id = {};
  CLSIDFromString(kClsid, &id);
  return id;
}

std::wstring ModulePath() {
  wchar_t p[MAX_PATH];
  DWORD n = GetModuleFileNameW(g_module, p, MAX_PATH);
  return std::wstring(p, n);
}

// The main program: relative to this DLL's folder.
std::wstring MainProgram() {
  std::wstring dll = ModulePath();
  // Cuts at the last backslash: C:\App\ext.dll gives C:\App, and with the default name the result
  // is C:\App\Zelvo.exe.
  std::wstring dir = dll.substr(0, dll.find_last_of(L'\\'));
  return dir + L"\\" + ZELVO_MAIN_RELATIVE;
}

// The shell calls Initialize to fill file_, then QueryContextMenu to add the entry, then
// InvokeCommand if the user picks it. Each instance counts itself in g_objects, which keeps the
// DLL loaded while it lives.
class ContextMenu : public IShellExtInit, public IContextMenu {
 public:
  ContextMenu() { ++g_objects; }
  virtual ~ContextMenu() { --g_objects; }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // The two bases have separate vtables, so each interface needs its own cast. IUnknown must
    // give the same pointer every time, because COM compares it to tell whether two interfaces
    // belong to one object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellExtInit)) {
      *out = static_cast<IShellExtInit*>(this);
    } else if (IsEqualIID(riid, IID_IContextMenu)) {
      *out = static_cast<IContextMenu*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // Kept in a local because refs_ is gone once the object has deleted itself.
    long r = --refs_;
    if (r == 0) delete this;
    return r;
  }

  // IShellExtInit: remember the first selected file.
  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) override {
    if (!data) return E_INVALIDARG;
    FORMATETC fe = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM sm = {};
    if (FAILED(data->GetData(&fe, &sm))) return E_INVALIDARG;
    HDROP drop = static_cast<HDROP>(GlobalLock(sm.hGlobal));
    HRESULT hr = E_INVALIDARG;
    // Index 0xFFFFFFFF asks for the number of files. Index 0 copies the first path into file_ and
    // returns its length, or zero on failure.
    if (drop && DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) >= 1 &&
        DragQueryFileW(drop, 0, file_, MAX_PATH)) {
      hr = S_OK;
    }
    // Unlock comes first, since ReleaseStgMedium may free the memory behind the handle.
    if (sm.hGlobal) GlobalUnlock(sm.hGlobal);
    ReleaseStgMedium(&sm);
    return hr;
  }

  // IContextMenu: one entry.
  STDMETHODIMP QueryContextMenu(HMENU menu, UINT index, UINT first, UINT, UINT flags) override {
    // The shell wants just the default action here, so nothing is added and the result reports no
    // ids used.
    if (flags & CMF_DEFAULTONLY) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
    InsertMenuW(menu, index, MF_BYPOSITION | MF_STRING, first, L"用 Zelvo 看图打开");
    // The code part is the highest id offset used plus one. The entry takes first itself, offset
    // 0, hence 1; adding entries means raising it.
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1);
  }
  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override {
    // A non-zero high word means lpVerb points to a verb name, which this handler does not offer.
    // Otherwise the low word is the entry's offset from first, here 0.
    if (!info || HIWORD(info->lpVerb) != 0 || LOWORD(info->lpVerb) != 0) return E_INVALIDARG;
    if (!file_[0]) return E_FAIL;  // not initialised with a file
    std::wstring params = L"\"" + std::wstring(file_) + L"\"";
    ShellExecuteW(info->hwnd, L"open", MainProgram().c_str(), params.c_str(), nullptr, SW_SHOWNORMAL);
    return S_OK;
  }
  STDMETHODIMP GetCommandString(UINT_PTR, UINT, UINT*, CHAR*, UINT) override { return E_NOTIMPL; }

 private:
  std::atomic<long> refs_{1};
  wchar_t file_[MAX_PATH] = {};
};

// A single static instance, so its reference count never frees it. AddRef and Release move g_locks
// instead, and return fixed numbers because COM callers may not rely on them.
class Factory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { ++g_locks; return 2; }
  STDMETHODIMP_(ULONG) Release() override { --g_locks; return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ContextMenu* m = new (std::nothrow) ContextMenu();
    if (!m) return E_OUTOFMEMORY;
    HRESULT hr = m->QueryInterface(riid, out);
    // Drops the creation reference. After a successful QueryInterface the count goes from 2 to the
    // caller's 1; after a failed one it goes from 1 to 0 and the object deletes itself.
    m->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) ++g_locks; else --g_locks;
    return S_OK;
  }
};

Factory g_factory;

LONG SetString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  zin::UniqueHKey k;
  LONG r = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.put(), nullptr);
  if (r != ERROR_SUCCESS) return r;
  // A null name writes the key's default value. The size is in bytes and includes the terminator:
  // "Apartment" has 9 characters, so (9 + 1) * 2 = 20.
  return RegSetValueExW(k.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

HRESULT Unregister();

// Writes the class and the handler entry; a partial registration is undone.
HRESULT Register() {
  std::wstring clsid_key = std::wstring(L"CLSID\\") + kClsid;
  // SetString returns zero on success, so the chain stops at the first write that fails.
  if (SetString(HKEY_CLASSES_ROOT, clsid_key, nullptr, kName) ||
      SetString(HKEY_CLASSES_ROOT, clsid_key + L"\\InprocServer32", nullptr, ModulePath()) ||
      SetString(HKEY_CLASSES_ROOT, clsid_key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") ||
      SetString(HKEY_CLASSES_ROOT, std::wstring(L"*\\shellex\\ContextMenuHandlers\\") + kName, nullptr, kClsid)) {
    Unregister();
    return SELFREG_E_CLASS;
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return S_OK;
}

HRESULT Unregister() {
  LONG a = RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + kClsid).c_str());
  LONG b = RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"*\\shellex\\ContextMenuHandlers\\") + kName).c_str());
  // A missing key counts as removed, so this also succeeds after a partial registration or when
  // run twice. Both deletions are tried even if the first fails.
  bool ok = (a == ERROR_SUCCESS || a == ERROR_FILE_NOT_FOUND) && (b == ERROR_SUCCESS || b == ERROR_FILE_NOT_FOUND);
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return ok ? S_OK : SELFREG_E_CLASS;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = inst;
    DisableThreadLibraryCalls(inst);
  }
  return TRUE;
}

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, ThisClsid())) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, out);
}

__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() {
  return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

__declspec(dllexport) HRESULT WINAPI DllRegisterServer() { return Register(); }
__declspec(dllexport) HRESULT WINAPI DllUnregisterServer() { return Unregister(); }

// regsvr32 /i calls DllInstall(TRUE, cmdline) (after DllRegisterServer unless /n).
__declspec(dllexport) HRESULT WINAPI DllInstall(BOOL install, LPCWSTR) {
  return install ? Register() : Unregister();
}

}  // extern "C"
