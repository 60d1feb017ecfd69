/*
 * Builds the list of protected folders from several system sources and brings each entry to one
 * comparable form. Sources that fail are skipped, so the list holds what could be found, possibly
 * with duplicates.
 */
#include "wellknownfolders.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "win32util.h"
#include "winhandles.h"

namespace zin {

// The path is made full and long before it is upper-cased, so "c:\windows\.\temp" becomes
// "C:\WINDOWS\TEMP". A relative path is resolved against the current directory, so its result can
// change with that directory.
std::wstring ComparableForm(const std::wstring& path) {
  if (path.empty()) return {};
  std::wstring full = FullLongPath(path);
  if (!full.empty()) ::CharUpperBuffW(&full[0], static_cast<DWORD>(full.size()));
  return full;
}

namespace {

std::vector<std::u16string> QueryProtectedFolders() {
  std::vector<std::wstring> raw;
  wchar_t buf[MAX_PATH];
  // On some systems two of these give the same folder; repeats do no harm in a list used for
  // comparison.
  const int kFolders[] = {
      CSIDL_WINDOWS,          CSIDL_SYSTEM,         CSIDL_SYSTEMX86,
      CSIDL_PROGRAM_FILES,    CSIDL_PROGRAM_FILESX86, CSIDL_COMMON_APPDATA,
      CSIDL_PROFILE,          CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
      CSIDL_PERSONAL,         CSIDL_COMMON_DOCUMENTS, CSIDL_LOCAL_APPDATA,
      CSIDL_APPDATA,          CSIDL_STARTMENU,       CSIDL_COMMON_STARTMENU,
      CSIDL_PROGRAMS,         CSIDL_COMMON_PROGRAMS,
  };
  for (int csidl : kFolders) {
    buf[0] = L'\0';
    // DONT_VERIFY gives the path even when the folder does not exist at the moment, so it is
    // listed all the same.
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                     SHGFP_TYPE_CURRENT, buf)))
      raw.emplace_back(buf);
  }
  const KNOWNFOLDERID* const kKnown[] = {&FOLDERID_Downloads, &FOLDERID_Public,
                                         &FOLDERID_UserProfiles, &FOLDERID_ProgramFilesX64};
  for (const KNOWNFOLDERID* id : kKnown) {
    UniqueCoTaskMem<wchar_t> p;
    // The shell allocates this string; the owner frees it at the end of each turn, after raw has
    // its copy.
    if (SUCCEEDED(::SHGetKnownFolderPath(*id, KF_FLAG_DONT_VERIFY, nullptr, p.put())) && p) raw.emplace_back(p.get());
  }
  // The 64-bit program folder, which a 32-bit process cannot query by id.
  DWORD n = ::GetEnvironmentVariableW(L"ProgramW6432", buf, MAX_PATH);
  // When the buffer is too short the call returns the size needed, so n of MAX_PATH or more means
  // buf holds no usable value.
  if (n > 0 && n < MAX_PATH) raw.emplace_back(buf);
  // The users folder as the parent of the profile, when the id is unknown.
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROFILE | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                   SHGFP_TYPE_CURRENT, buf)) &&
      ::PathRemoveFileSpecW(buf))
    raw.emplace_back(buf);
  std::wstring windir = WindowsFolder();
  // Sysnative is the name under which a 32-bit process reaches the real system folder past the
  // file system redirection.
  if (!windir.empty()) raw.push_back(windir + L"\\Sysnative");
  for (std::wstring folder : {SystemWow64Folder(), TempFolder()})
    if (!folder.empty()) raw.push_back(std::move(folder));

  std::vector<std::u16string> out;
  for (const std::wstring& p : raw) {
    std::wstring c = ComparableForm(p);
    // wchar_t is 16 bits wide on Windows, so the cast keeps the same UTF-16 units.
    if (!c.empty()) out.emplace_back(reinterpret_cast<const char16_t*>(c.c_str()));
  }
  return out;
}

}  // namespace

// The folder queries are slow; the folders do not move while the process runs.
const std::vector<std::u16string>& ProtectedFolders() {
  // The first call runs the queries, and concurrent first callers wait for it. The returned
  // reference stays valid until the process's static objects are destroyed.
  static const std::vector<std::u16string> folders = QueryProtectedFolders();
  return folders;
}

}  // namespace zin
