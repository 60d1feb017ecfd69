// Reads a saved shortcut back and writes its properties to OUT (UTF-8 lines):
//   lnkread.exe FILE.lnk OUT   target=, args=, desc=, workdir=
//   lnkread.exe --url FILE.url OUT   url=
// Exit code 0 when the file loaded, 1 otherwise.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <intshcut.h>

#include <cstdio>
#include <string>

namespace {

// Passing -1 makes the count include the terminating zero, so L"ab" gives n = 3 and a string of 2
// bytes. An empty value gives n = 1, skips the second call and still writes "key=".
void Line(FILE* f, const char* key, const wchar_t* value) {
  int n = WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, value, -1, &s[0], n, nullptr, nullptr);
  fprintf(f, "%s=%s\n", key, s.c_str());
}

int ReadLink(const wchar_t* file, FILE* out) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return 1;
  IPersistFile* pf = nullptr;
  int rc = 1;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf))) &&
      SUCCEEDED(pf->Load(file, STGM_READ))) {
    wchar_t buf[1024];
    // Emptied before each getter, whose result is not checked: a property that cannot be read then
    // comes out empty instead of repeating the previous one.
    buf[0] = 0;
    // SLGP_RAWPATH asks for the path as stored, so environment variables such as %windir% stay
    // unexpanded.
    link->GetPath(buf, 1024, nullptr, SLGP_RAWPATH);
    Line(out, "target", buf);
    buf[0] = 0;
    link->GetArguments(buf, 1024);
    Line(out, "args", buf);
    buf[0] = 0;
    link->GetDescription(buf, 1024);
    Line(out, "desc", buf);
    buf[0] = 0;
    link->GetWorkingDirectory(buf, 1024);
    Line(out, "workdir", buf);
    rc = 0;
  }
  if (pf) pf->Release();
  link->Release();
  return rc;
}

int ReadUrl(const wchar_t* file, FILE* out) {
  IUniformResourceLocatorW* url = nullptr;
  if (FAILED(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IUniformResourceLocatorW, reinterpret_cast<void**>(&url))))
    return 1;
  IPersistFile* pf = nullptr;
  int rc = 1;
  if (SUCCEEDED(url->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf))) &&
      SUCCEEDED(pf->Load(file, STGM_READ))) {
    wchar_t* text = nullptr;
    // A file that loads but yields no URL still gives 1. GetURL allocates the text, and the caller
    // has to free it with CoTaskMemFree.
    if (SUCCEEDED(url->GetURL(&text)) && text) {
      Line(out, "url", text);
      CoTaskMemFree(text);
      rc = 0;
    }
  }
  if (pf) pf->Release();
  url->Release();
  return rc;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool is_url = argc == 4 && std::wstring(argv[1]) == L"--url";
  if (argc != 3 && !is_url) return 2;
  // OUT is the last argument in both forms. Bad arguments or an OUT that cannot be opened give 2.
  FILE* out = _wfopen(argv[argc - 1], L"wb");
  if (!out) return 2;
  // COM has to be up before either reader creates its object, and both release their interfaces
  // before CoUninitialize.
  CoInitialize(nullptr);
  int rc = is_url ? ReadUrl(argv[2], out) : ReadLink(argv[1], out);
  CoUninitialize();
  fclose(out);
  return rc;
}
