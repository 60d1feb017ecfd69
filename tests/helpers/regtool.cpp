// Raw registry access for tests (32-bit view, like the installer):
//   regtool.exe get ROOT\KEY NAME OUT    writes "type=N\ndata=HEX\n", exit 1 if missing
//   regtool.exe set ROOT\KEY NAME TYPE HEX   writes raw bytes of type N
//   regtool.exe has ROOT\KEY             exit 0 if the key exists, 1 if not
//   regtool.exe has64 ROOT\KEY           the same in the 64-bit view
// ROOT is HKCU or HKLM. NAME "-" is the default value.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool Split(const std::wstring& path, HKEY* root, std::wstring* sub) {
  size_t p = path.find(L'\\');
  std::wstring r = path.substr(0, p);
  *sub = p == std::wstring::npos ? L"" : path.substr(p + 1);
  if (r == L"HKCU") *root = HKEY_CURRENT_USER;
  else if (r == L"HKLM") *root = HKEY_LOCAL_MACHINE;
  else return false;
  return true;
}

const wchar_t* Name(const wchar_t* n) { return wcscmp(n, L"-") == 0 ? L"" : n; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring cmd = argv[1];
  HKEY root;
  std::wstring sub;
  if (!Split(argv[2], &root, &sub)) return 2;
  if (cmd == L"has" || cmd == L"has64") {
    HKEY k;
    REGSAM view = cmd == L"has64" ? KEY_WOW64_64KEY : 0;
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return 1;
    RegCloseKey(k);
    return 0;
  }
  if (cmd == L"get" && argc == 5) {
    FILE* out = _wfopen(argv[4], L"wb");
    if (!out) return 2;
    HKEY k;
    DWORD type = 0, size = 0;
    int rc = 1;
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
      if (RegQueryValueExW(k, Name(argv[3]), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<BYTE> data(size + 1);
        RegQueryValueExW(k, Name(argv[3]), nullptr, &type, data.data(), &size);
        fprintf(out, "type=%lu\ndata=", type);
        for (DWORD i = 0; i < size; ++i) fprintf(out, "%02X", data[i]);
        fprintf(out, "\n");
        rc = 0;
      }
      RegCloseKey(k);
    }
    fclose(out);
    return rc;
  }
  if (cmd == L"set" && argc == 6) {
    std::wstring hex = argv[5];
    std::vector<BYTE> data;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      data.push_back(static_cast<BYTE>(wcstoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    HKEY k;
    if (RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
      return 1;
    LONG r = RegSetValueExW(k, Name(argv[3]), 0, wcstoul(argv[4], nullptr, 10),
                            data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? 0 : 1;
  }
  return 2;
}
