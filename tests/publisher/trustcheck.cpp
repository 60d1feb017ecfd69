// Authenticode checks through the system's trust provider:
//   trustcheck.exe addroot CA.der   put the certificate into the machine's root store
//   trustcheck.exe delroot CA.der   take it out again
//   trustcheck.exe verify FILE      print WinVerifyTrust's result as 0x%08lx
// Exit code 0 when the step did what was asked (verify: the file is trusted).
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <vector>

namespace {

bool ReadAll(const wchar_t* path, std::vector<BYTE>* out) {
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(f, nullptr), got = 0;
  out->resize(size);
  bool ok = ReadFile(f, out->data(), size, &got, nullptr) && got == size;
  CloseHandle(f);
  return ok;
}

int Root(const wchar_t* path, bool add) {
  std::vector<BYTE> der;
  if (!ReadAll(path, &der)) return 2;
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) return 3;
  int rc = 4;
  PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
  if (cert) {
    if (add) {
      rc = CertAddCertificateContextToStore(store, cert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr) ? 0 : 5;
    } else {
      PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, nullptr);
      rc = !found || CertDeleteCertificateFromStore(found) ? 0 : 6;
    }
    CertFreeCertificateContext(cert);
  }
  CertCloseStore(store, 0);
  return rc;
}

int Verify(const wchar_t* path) {
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = path;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  LONG r = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  printf("0x%08lx\n", static_cast<unsigned long>(r));
  return r == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 9;
  if (!wcscmp(argv[1], L"addroot")) return Root(argv[2], true);
  if (!wcscmp(argv[1], L"delroot")) return Root(argv[2], false);
  if (!wcscmp(argv[1], L"verify")) return Verify(argv[2]);
  return 9;
}
