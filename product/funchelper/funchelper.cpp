// func_helper.dll: helpers the install script calls through the native bridge.
// All exports are stdcall with UTF-16 string arguments.
#include <windows.h>
#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <string>
#include <vector>

#include "win32util.h"
#include "winhandles.h"

namespace {

std::wstring Arg(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

bool ReadAll(const std::wstring& path, std::vector<BYTE>* out) {
  zin::UniqueFile f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(f.get(), &size) && size.QuadPart > 0 && size.QuadPart < (1 << 20);
  if (ok) {
    out->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(f.get(), out->data(), static_cast<DWORD>(out->size()), &got, nullptr) && got == out->size();
  }
  return ok;
}

// DER bytes of a certificate file in DER or PEM form.
bool CertificateBytes(const std::vector<BYTE>& file, std::vector<BYTE>* der) {
  DWORD n = 0;
  if (CryptStringToBinaryA(reinterpret_cast<const char*>(file.data()), static_cast<DWORD>(file.size()),
                           CRYPT_STRING_BASE64HEADER, nullptr, &n, nullptr, nullptr) && n > 0) {
    der->resize(n);
    return CryptStringToBinaryA(reinterpret_cast<const char*>(file.data()), static_cast<DWORD>(file.size()),
                                CRYPT_STRING_BASE64HEADER, der->data(), &n, nullptr, nullptr) != FALSE;
  }
  *der = file;
  return true;
}

// Records the access list applied to a folder as a debug-output line (SDDL),
// so that support and tests can see what was asked of the system.
void RecordAcl(const std::wstring& path, PACL acl) {
  SECURITY_DESCRIPTOR sd;
  wchar_t* text = nullptr;
  if (InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) &&
      ConvertSecurityDescriptorToStringSecurityDescriptorW(&sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                           nullptr)) {
    zin::UniqueLocal free_text(text);
    std::wstring line = L"func_helper: access list of " + path + L": " + text;
    OutputDebugStringW(line.c_str());
  }
}

}  // namespace

extern "C" {

// True on Windows 7 exactly (6.1).
__declspec(dllexport) BOOL WINAPI IsOSWin7() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto get = zin::GetProc<RtlGetVersionFn>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
  OSVERSIONINFOW v = {sizeof v};
  if (!get || get(&v) != 0) return FALSE;
  return v.dwMajorVersion == 6 && v.dwMinorVersion == 1;
}

// Imports the certificate into the current user's intermediate certification
// authorities store ("CA"); never into a root or publisher store. True when it
// was added or was already there.
__declspec(dllexport) BOOL WINAPI ImportCertificate(const wchar_t* path) {
  std::vector<BYTE> file, der;
  if (!ReadAll(Arg(path), &file) || !CertificateBytes(file, &der)) return FALSE;
  PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(),
                                                     static_cast<DWORD>(der.size()));
  if (!cert) return FALSE;
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"CA");
  BOOL ok = FALSE;
  if (store) {
    ok = CertAddCertificateContextToStore(store, cert, CERT_STORE_ADD_NEW, nullptr) ||
         GetLastError() == static_cast<DWORD>(CRYPT_E_EXISTS);
    CertCloseStore(store, 0);
  }
  CertFreeCertificateContext(cert);
  return ok;
}

// Gives the built-in Users group modify rights on the data subfolder "data" of
// the folder (created when missing), never on the program folder itself.
__declspec(dllexport) BOOL WINAPI AllowAccountPrivilege(const wchar_t* folder) {
  std::wstring dir = Arg(folder);
  if (dir.empty()) return FALSE;
  while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  std::wstring data = dir + L"\\data";
  if (!CreateDirectoryW(data.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return FALSE;
  DWORD attrs = GetFileAttributesW(data.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY) ||
      (attrs & FILE_ATTRIBUTE_REPARSE_POINT))
    return FALSE;
  BYTE sid_buf[SECURITY_MAX_SID_SIZE];
  DWORD sid_size = sizeof sid_buf;
  if (!CreateWellKnownSid(WinBuiltinUsersSid, nullptr, sid_buf, &sid_size)) return FALSE;
  PACL old_acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(data.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old_acl,
                            nullptr, &sd) != ERROR_SUCCESS)
    return FALSE;
  zin::UniqueLocal free_sd(sd);
  EXPLICIT_ACCESSW ea = {};
  ea.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
  ea.grfAccessMode = GRANT_ACCESS;
  ea.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  ea.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  ea.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid_buf);
  PACL new_acl = nullptr;
  DWORD r = SetEntriesInAclW(1, &ea, old_acl, &new_acl);
  if (r == ERROR_SUCCESS) {
    zin::UniqueLocal free_acl(new_acl);
    r = SetNamedSecurityInfoW(const_cast<wchar_t*>(data.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, new_acl, nullptr);
    if (r == ERROR_SUCCESS) RecordAcl(data, new_acl);
  }
  return r == ERROR_SUCCESS;
}

// Creates NAME.lnk on the current user's desktop pointing at target, with the
// target's folder as working directory.
__declspec(dllexport) void WINAPI CreateDesktopShortcut(const wchar_t* target, const wchar_t* window_class,
                                                        const wchar_t* name) {
  (void)window_class;
  std::wstring t = Arg(target), n = Arg(name);
  if (t.empty() || n.empty() || n.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) return;
  wchar_t desktop[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop))) return;
  auto com = zin::InitCom();
  zin::com_ptr<IShellLinkW> link;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void()))) {
    link->SetPath(t.c_str());
    std::wstring dir = t.substr(0, t.find_last_of(L'\\'));
    link->SetWorkingDirectory(dir.c_str());
    if (auto file = link.query<IPersistFile>()) {
      std::wstring lnk = std::wstring(desktop) + L"\\" + n + L".lnk";
      file->Save(lnk.c_str(), TRUE);
    }
  }
}

}  // extern "C"
