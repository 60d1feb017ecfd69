/*
 * Writes shortcut files through COM. Both public functions hand MakeAndSave a lambda that builds
 * one kind of object, so the thread's COM setup, the folder creation and the save are shared. The
 * builders give back only the object's IPersistFile; what they set on it reaches the disk when
 * MakeAndSave calls Save. The first failing step of the build or save is recorded and ends the
 * work with false.
 */
#include "shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <intshcut.h>

#include "cvybaselog.h"
#include "winhandles.h"

namespace zin {
namespace {

// Cuts the last component: "C:\App\run.exe" gives "C:\App", and a bare "run.exe" gives an empty
// string, which MakeAndSave takes as no folder to create.
std::wstring ParentFolder(const std::wstring& path) {
  std::wstring s = path;
  if (s.empty()) return s;
  s.push_back(L'\0');  // PathRemoveFileSpecW works in place
  ::PathRemoveFileSpecW(&s[0]);
  // The cut only writes a terminator inside the buffer, so the string is rebuilt from c_str() to
  // drop the old tail and get the right length.
  return std::wstring(s.c_str());
}

// Creates the internet shortcut object with its URL; gives its IPersistFile.
bool MakeInternetShortcut(const std::wstring& url, com_ptr<IPersistFile>* file) {
  com_ptr<IUniformResourceLocatorW> shortcut;
  if (FAILED(::CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_ALL,
                                IID_IUniformResourceLocatorW, shortcut.put_void()))) {
    ZIN_ERROR_TRIPLET(L"CoCreateInstance(CLSID_InternetShortcut) failed!");
    return false;
  }
  if (FAILED(shortcut->SetURL(url.c_str(), 0))) {
    DebugRecord(L"SetURL %s failed!\r\n", url);
    ZIN_ERROR_TRIPLET(L"");
    return false;
  }
  // The query adds a reference of its own, so the object lives on in file after the local pointer
  // releases its reference on return.
  if (FAILED(shortcut->QueryInterface(IID_IPersistFile, file->put_void()))) {
    ZIN_ERROR_TRIPLET(L"QueryInterface IID_IPersistFile failed!");
    return false;
  }
  return true;
}

// Creates the shell link object with its properties; gives its IPersistFile.
bool MakeShellLink(const std::wstring& target, const ShellLinkTexts& texts,
                   com_ptr<IPersistFile>* file) {
  com_ptr<IShellLinkW> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW,
                                link.put_void()))) {
    ZIN_ERROR_TRIPLET(L"CoCreateInstance(CLSID_ShellLink) failed!");
    return false;
  }
  // An optional that holds an empty string is still set on the link; only a missing one skips the
  // call.
  if (texts.arguments && FAILED(link->SetArguments(texts.arguments->c_str()))) {
    DebugRecord(L"SetArguments %s failed!\r\n", *texts.arguments);
    ZIN_ERROR_TRIPLET(L"");
    return false;
  }
  if (texts.description && FAILED(link->SetDescription(texts.description->c_str()))) {
    DebugRecord(L"SetDescription %s failed!\r\n", *texts.description);
    ZIN_ERROR_TRIPLET(L"");
    return false;
  }
  if (FAILED(link->SetPath(target.c_str()))) {
    DebugRecord(L"SetPath %s failed!\r\n", target);
    ZIN_ERROR_TRIPLET(L"");
    return false;
  }
  std::wstring folder = ParentFolder(target);
  if (FAILED(link->SetWorkingDirectory(folder.c_str()))) {
    DebugRecord(L"SetWorkingDirectory %s failed!\r\n", folder);
    ZIN_ERROR_TRIPLET(L"");
    return false;
  }
  if (FAILED(link->QueryInterface(IID_IPersistFile, file->put_void()))) {
    ZIN_ERROR_TRIPLET(L"QueryInterface IID_IPersistFile failed!");
    return false;
  }
  return true;
}

// COM for the calling thread, the link's folder, the object, the file.
template <class Make>
bool MakeAndSave(const std::wstring& link_path, Make make) {
  // Declared before file so that it is destroyed after it: the interface must be released before
  // CoUninitialize runs. The result is not checked here; without usable COM the builder's
  // CoCreateInstance fails and records that.
  auto com = InitCom();
  std::wstring folder = ParentFolder(link_path);
  // SHCreateDirectory also makes missing parent folders. Its result is not used, so a folder that
  // could not be made shows up as a failed Save.
  if (!folder.empty() && !::PathFileExistsW(folder.c_str()))
    ::SHCreateDirectory(nullptr, folder.c_str());
  com_ptr<IPersistFile> file;
  if (!make(&file)) return false;
  if (FAILED(file->Save(link_path.c_str(), TRUE))) {
    DebugRecord(L"Save %s failed!\r\n", link_path);
    ZIN_ERROR_TRIPLET(L"");
    return false;
  }
  DebugRecord(L"Save Shortcut %s \r\n", link_path);
  return true;
}

}  // namespace

bool CreateShellLink(const std::wstring& target, const ShellLinkTexts& texts,
                     const std::wstring& link_path) {
  return MakeAndSave(link_path,
                     [&](com_ptr<IPersistFile>* file) { return MakeShellLink(target, texts, file); });
}

bool CreateInternetShortcut(const std::wstring& url, const std::wstring& link_path) {
  return MakeAndSave(link_path,
                     [&](com_ptr<IPersistFile>* file) { return MakeInternetShortcut(url, file); });
}

}  // namespace zin
