// Checks of the demo product's programs and DLLs; results go to OUT as UTF-8
// "key=value" lines. Built 32-bit and 64-bit (prodcheck64.exe).
//   prodcheck.exe window CLASS OUT          title, visibility and child texts of the window
//   prodcheck.exe post CLASS MSG WPARAM LPARAM   posts MSG to the window
//   prodcheck.exe com DLL CLSID OUT         the DLL's class object and unload answers, loaded directly
//   prodcheck.exe cocreate CLSID OUT        the class created through the registry
//   prodcheck.exe win7 DLL OUT              IsOSWin7()
//   prodcheck.exe cert DLL FILE OUT         ImportCertificate(FILE) twice; where the certificate is
//   prodcheck.exe acl DLL FOLDER OUT        AllowAccountPrivilege(FOLDER); Users entries of FOLDER and FOLDER\data
//   prodcheck.exe shortcut DLL TARGET CLASS NAME OUT   CreateDesktopShortcut; the desktop folder
//   prodcheck.exe version FILE OUT          version resource strings and whether it has an icon
// Exit code 0 when the command ran, 2 on bad arguments or a missing DLL/export.
#include <windows.h>
#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win32util.h"

namespace {

// Opened by wmain before it runs a command; it stays null for "post", which writes no results.
FILE* g_out = nullptr;

// The length is passed explicitly, so no terminating zero is counted. An empty string gives n = 0
// and skips the second call.
std::string Utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  if (n) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}
void Put(const char* key, const std::wstring& v) { fprintf(g_out, "%s=%s\n", key, Utf8(v).c_str()); }
void PutN(const char* key, long long v) { fprintf(g_out, "%s=%lld\n", key, v); }
// Eight hex digits, so S_FALSE reads 0x00000001 and E_FAIL 0x80004005.
void PutHr(const char* key, HRESULT hr) { fprintf(g_out, "%s=0x%08lx\n", key, static_cast<unsigned long>(hr)); }

BOOL CALLBACK Child(HWND w, LPARAM) {
  wchar_t cls[64], text[512];
  GetClassNameW(w, cls, 64);
  // For a window of another process this reads the stored caption and sends no WM_GETTEXT, so what
  // was typed into an edit control may not show up.
  GetWindowTextW(w, text, 512);
  Put("child", std::wstring(cls) + L":" + text);
  // TRUE keeps the enumeration going to the next child.
  return TRUE;
}

// A missing window is a result, not a failure: it writes found=0 and the exit code is still 0.
int Window(const wchar_t* cls) {
  HWND w = FindWindowW(cls, nullptr);
  PutN("found", w != nullptr);
  if (!w) return 0;
  wchar_t title[256] = {};
  GetWindowTextW(w, title, 256);
  Put("title", title);
  PutN("visible", IsWindowVisible(w) != FALSE);
  PutN("iconic", IsIconic(w) != FALSE);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  PutN("pid", pid);
  EnumChildWindows(w, Child, 0);
  return 0;
}

// Asks the handler to fill a fresh menu with command ids from 100 to 200 and returns the text of
// id 100, its first command. The text is empty when no item got that id.
std::wstring MenuText(IContextMenu* menu) {
  HMENU m = CreatePopupMenu();
  HRESULT hr = menu->QueryContextMenu(m, 0, 100, 200, CMF_NORMAL);
  PutHr("query_hr", hr);
  PutN("menu_items", GetMenuItemCount(m));
  wchar_t text[256] = {};
  GetMenuStringW(m, 100, text, 256, MF_BYCOMMAND);
  HMENU d = CreatePopupMenu();
  // On success the low word is the highest id offset used plus one, so a single item at offset 0
  // gives 1 and adding nothing gives 0. A second, empty menu keeps this query apart from the
  // first.
  PutN("default_only_items", HRESULT_CODE(menu->QueryContextMenu(d, 0, 100, 200, CMF_DEFAULTONLY)));
  DestroyMenu(d);
  DestroyMenu(m);
  return text;
}

// Walks the class object through its life and asks DllCanUnloadNow at each stage: S_OK means the
// DLL may go, S_FALSE that it is in use. The answers are only recorded, not judged. The order
// matters, since each answer depends on which references and locks are held at that moment.
int Com(const wchar_t* dll, const wchar_t* clsid_text) {
  CLSID clsid;
  if (FAILED(CLSIDFromString(clsid_text, &clsid))) return 2;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Loading by path leaves the registry out of it; CoCreate covers that route.
  HMODULE lib = LoadLibraryW(dll);
  if (!lib) return 2;
  using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  using CanUnloadFn = HRESULT(WINAPI*)();
  auto get = zin::GetProc<GetClassObjectFn>(lib, "DllGetClassObject");
  auto can_unload = zin::GetProc<CanUnloadFn>(lib, "DllCanUnloadNow");
  const char* names[] = {"DllRegisterServer", "DllUnregisterServer", "DllInstall"};
  for (const char* n : names) fprintf(g_out, "export_%s=%d\n", n, GetProcAddress(lib, n) != nullptr);
  if (!get || !can_unload) return 2;
  PutHr("unload_at_start", can_unload());
  // Starts as a non-null value, so other_clsid_null=1 shows that the DLL itself cleared the
  // pointer.
  void* p = reinterpret_cast<void*>(1);
  // An interface id passed as the class id: a well-formed GUID that differs from the class under
  // test.
  PutHr("other_clsid", get(IID_IContextMenu, IID_IClassFactory, &p));
  PutN("other_clsid_null", p == nullptr);
  IClassFactory* factory = nullptr;
  PutHr("factory", get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
  if (!factory) return 0;
  PutHr("unload_with_factory", can_unload());
  // A non-null outer object is what asks for aggregation, and the factory is merely a live pointer
  // at hand. IID_IUnknown is the one interface COM allows in that case, so a refusal is not about
  // the interface.
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory);
  void* agg = nullptr;
  PutHr("aggregation", factory->CreateInstance(outer, IID_IUnknown, &agg));
  // A server lock alone keeps the DLL loaded.
  factory->LockServer(TRUE);
  // With the factory gone, only the lock can account for the next answer.
  factory->Release();
  PutHr("unload_locked", can_unload());
  get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  // The lock counts for the whole server, so a newly fetched factory can undo the one taken
  // through the first.
  factory->LockServer(FALSE);
  factory->Release();
  PutHr("unload_unlocked", can_unload());
  // So does a live object.
  get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  IContextMenu* menu = nullptr;
  PutHr("create", factory->CreateInstance(nullptr, IID_IContextMenu, reinterpret_cast<void**>(&menu)));
  // Released before the next unload query, so that the menu object is all that is left to hold the
  // DLL.
  factory->Release();
  if (menu) {
    PutHr("unload_with_object", can_unload());
    IShellExtInit* init = nullptr;
    PutHr("qi_shellextinit", menu->QueryInterface(IID_IShellExtInit, reinterpret_cast<void**>(&init)));
    // Without IShellExtInit the line shows E_FAIL, which then comes from here and not from the
    // DLL.
    PutHr("initialize_null", init ? init->Initialize(nullptr, nullptr, nullptr) : E_FAIL);
    if (init) init->Release();
    // Only the size is set. The zero lpVerb means the command at offset 0, invoked on an object
    // that was given no folder or selection.
    CMINVOKECOMMANDINFO ici = {sizeof ici};
    PutHr("invoke_uninitialised", menu->InvokeCommand(&ici));
    Put("menu_text", MenuText(menu));
    menu->Release();
  }
  // By now the factory and the menu are released and the lock is undone, so a leaked reference
  // count in the DLL shows up here.
  PutHr("unload_at_end", can_unload());
  return 0;
}

// Creation goes through the registry, so this also tests the registration. A failed creation is
// written as its HRESULT and still exits with 0.
int CoCreate(const wchar_t* clsid_text) {
  CLSID clsid;
  if (FAILED(CLSIDFromString(clsid_text, &clsid))) return 2;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IContextMenu* menu = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IContextMenu,
                                reinterpret_cast<void**>(&menu));
  PutHr("cocreate", hr);
  if (menu) {
    Put("menu_text", MenuText(menu));
    // The object has to go before CoUninitialize, which can unload the DLL that holds its code.
    menu->Release();
  }
  CoUninitialize();
  return 0;
}

// The module handle is not freed, so the returned function stays callable until the process ends.
template <typename Fn>
Fn Export(const wchar_t* dll, const char* name) {
  return zin::GetProc<Fn>(LoadLibraryW(dll), name);
}

int Win7(const wchar_t* dll) {
  auto fn = Export<BOOL(WINAPI*)()>(dll, "IsOSWin7");
  if (!fn) return 2;
  PutN("win7", fn() != FALSE);
  OSVERSIONINFOW v = {sizeof v};
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  // RtlGetVersion does not depend on the program's manifest, so its version can be held against
  // the win7 answer: Windows 7 gives version=6.1.
  auto rtl = zin::GetProc<RtlGetVersionFn>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
  if (rtl && rtl(&v) == 0) fprintf(g_out, "version=%lu.%lu\n", v.dwMajorVersion, v.dwMinorVersion);
  return 0;
}

// Whether a certificate with these encoded bytes is in the current user's store NAME.
bool InStore(const wchar_t* name, PCCERT_CONTEXT cert) {
  // A current user system store normally also shows the certificates of the matching local machine
  // store, so a hit does not prove that the import wrote to the user's own part.
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                   CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, name);
  if (!store) return false;
  PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, nullptr);
  bool ok = found != nullptr;
  if (found) CertFreeCertificateContext(found);
  CertCloseStore(store, 0);
  return ok;
}

// A file that cannot be opened and an empty one both give an empty vector, which Cert reports as
// parsed=0.
std::vector<BYTE> ReadFileBytes(const wchar_t* path) {
  std::vector<BYTE> data;
  FILE* f = _wfopen(path, L"rb");
  if (!f) return data;
  BYTE buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  return data;
}

int Cert(const wchar_t* dll, const wchar_t* file) {
  auto fn = Export<BOOL(WINAPI*)(const wchar_t*)>(dll, "ImportCertificate");
  if (!fn) return 2;
  // The two bad paths come first, then the same file twice, so "second" shows what happens when
  // the certificate has already been imported.
  PutN("missing_file", fn(L"C:\\no such folder\\none.cer") != FALSE);
  PutN("null_path", fn(nullptr) != FALSE);
  PutN("first", fn(file) != FALSE);
  PutN("second", fn(file) != FALSE);
  std::vector<BYTE> der = ReadFileBytes(file);
  // Takes the binary DER form only: a Base64 text file gives parsed=0 and no in_ lines.
  PCCERT_CONTEXT cert = der.empty() ? nullptr
                                    : CertCreateCertificateContext(X509_ASN_ENCODING, der.data(),
                                                                   static_cast<DWORD>(der.size()));
  PutN("parsed", cert != nullptr);
  if (!cert) return 0;
  // All four stores are asked, so a certificate that landed in an unwanted one is seen too.
  PutN("in_CA", InStore(L"CA", cert));
  PutN("in_Root", InStore(L"Root", cert));
  PutN("in_TrustedPublisher", InStore(L"TrustedPublisher", cert));
  PutN("in_My", InStore(L"My", cert));
  CertFreeCertificateContext(cert);
  return 0;
}

// Rights that the built-in Users group is allowed on PATH ("none" when no entry).
void UsersRights(const char* key, const std::wstring& path) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  // In and out: the buffer size going in, the SID's length coming back.
  DWORD size = sizeof sid;
  CreateWellKnownSid(WinBuiltinUsersSid, nullptr, sid, &size);
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  // acl points into sd, so only sd is freed, and not before the loop has finished reading the
  // entries.
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                            nullptr, &sd) != ERROR_SUCCESS) {
    fprintf(g_out, "%s=error\n", key);
    return;
  }
  DWORD mask = 0, inherit = 0;
  bool any = false;
  // Only plain allow entries count; deny entries are skipped. A null DACL has no entries to walk
  // and also ends as "none".
  for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
    ACE_HEADER* h = nullptr;
    if (!GetAce(acl, i, reinterpret_cast<void**>(&h)) || h->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(h);
    if (!EqualSid(&ace->SidStart, sid)) continue;
    any = true;
    // Several entries for Users add up: one that allows reading and another that allows writing
    // and deleting together can make "modify".
    mask |= ace->Mask;
    // Inheritance to files is 1 and to folders 2, so an entry that passes to both prints
    // inherit=3.
    inherit |= h->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  }
  LocalFree(sd);
  if (!any) {
    fprintf(g_out, "%s=none\n", key);
    return;
  }
  // "modify" takes all four rights. Any lesser set prints "read", even one that can write but not
  // delete.
  bool modify = (mask & FILE_WRITE_DATA) && (mask & FILE_APPEND_DATA) && (mask & DELETE) && (mask & FILE_READ_DATA);
  fprintf(g_out, "%s=%s inherit=%lu\n", key, modify ? "modify" : "read", inherit);
}

// The DACL as text, so that Acl can compare two states with a plain string comparison.
std::wstring Sddl(const std::wstring& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                            nullptr, &sd) != ERROR_SUCCESS)
    return L"error";
  wchar_t* text = nullptr;
  std::wstring r = L"error";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                           nullptr)) {
    r = text;
    LocalFree(text);
  }
  LocalFree(sd);
  return r;
}

int Acl(const wchar_t* dll, const wchar_t* folder) {
  auto fn = Export<BOOL(WINAPI*)(const wchar_t*)>(dll, "AllowAccountPrivilege");
  if (!fn) return 2;
  std::wstring dir = folder;
  // Taken before the first call, so folder_unchanged covers all four calls, the empty and null
  // ones included.
  std::wstring before = Sddl(dir);
  PutN("empty", fn(L"") != FALSE);
  PutN("null", fn(nullptr) != FALSE);
  PutN("result", fn(folder) != FALSE);
  PutN("again", fn(folder) != FALSE);
  PutN("folder_unchanged", Sddl(dir) == before);
  Put("sddl_folder", Sddl(dir));
  // The data subfolder is looked at apart from its parent, to tell which of the two the rights
  // were set on. If it does not exist, this reads "error".
  Put("sddl_data", Sddl(dir + L"\\data"));
  PutN("data_exists", GetFileAttributesW((dir + L"\\data").c_str()) != INVALID_FILE_ATTRIBUTES);
  UsersRights("users_folder", dir);
  UsersRights("users_data", dir + L"\\data");
  return 0;
}

int Shortcut(const wchar_t* dll, const wchar_t* target, const wchar_t* cls, const wchar_t* name) {
  auto fn = Export<void(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*)>(dll, "CreateDesktopShortcut");
  if (!fn) return 2;
  // The export returns nothing, so only the desktop folder is reported, as the place to look for
  // the shortcut.
  fn(target, cls, name);
  wchar_t desktop[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
  Put("desktop", desktop);
  return 0;
}

int Version(const wchar_t* file) {
  DWORD ignored = 0, size = GetFileVersionInfoSizeW(file, &ignored);
  PutN("has_version", size != 0);
  if (size) {
    std::vector<BYTE> data(size);
    if (GetFileVersionInfoW(file, 0, size, data.data())) {
      const wchar_t* keys[] = {L"ProductName", L"ProductVersion", L"FileVersion", L"FileDescription",
                               L"CompanyName", L"OriginalFilename"};
      for (const wchar_t* k : keys) {
        wchar_t* value = nullptr;
        UINT len = 0;
        // Only this one language and code page block is read. A string kept under another block,
        // or absent, gives no line at all.
        std::wstring q = std::wstring(L"\\StringFileInfo\\080404b0\\") + k;
        // value points into data, so it is valid only as long as that buffer lives.
        if (VerQueryValueW(data.data(), q.c_str(), reinterpret_cast<void**>(&value), &len) && value)
          Put(Utf8(k).c_str(), value);
      }
    }
  }
  // Mapped as data, the file runs no code, and a program of the other bitness can be opened as
  // well.
  HMODULE m = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  // Looks only for the icon group with id 1; icons under other ids or names give 0.
  PutN("has_icon", m && FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) != nullptr);  // RT_GROUP_ICON
  if (m) FreeLibrary(m);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring verb = argv[1];
  // Handled before OUT is opened, because the last argument here is LPARAM and would be taken for
  // a file name. The numbers are read as decimal. A missing window or a failed post gives 1.
  if (verb == L"post" && argc == 6) {
    HWND w = FindWindowW(argv[2], nullptr);
    if (!w) return 1;
    return PostMessageW(w, static_cast<UINT>(_wtoi(argv[3])), _wtoi(argv[4]), _wtoi(argv[5])) ? 0 : 1;
  }
  g_out = _wfopen(argv[argc - 1], L"wb");
  if (!g_out) return 2;
  // Stays 2 when the verb is unknown or has the wrong number of arguments. OUT has been created or
  // emptied by then.
  int rc = 2;
  if (verb == L"window" && argc == 4) rc = Window(argv[2]);
  else if (verb == L"com" && argc == 5) rc = Com(argv[2], argv[3]);
  else if (verb == L"cocreate" && argc == 4) rc = CoCreate(argv[2]);
  else if (verb == L"win7" && argc == 4) rc = Win7(argv[2]);
  else if (verb == L"cert" && argc == 5) rc = Cert(argv[2], argv[3]);
  else if (verb == L"acl" && argc == 5) rc = Acl(argv[2], argv[3]);
  else if (verb == L"version" && argc == 4) rc = Version(argv[2]);
  else if (verb == L"shortcut" && argc == 7) rc = Shortcut(argv[2], argv[3], argv[4], argv[5]);
  fclose(g_out);
  return rc;
}
