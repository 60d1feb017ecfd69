#include "installacl.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "cvybaselog.h"
#include "portable/deleteguard.h"
#include "strconv.h"
#include "wellknownfolders.h"
#include "winhandles.h"

namespace zin {

namespace {

// Below (or at) one of the program files folders, compared in their full,
// long, upper-cased forms.
bool InProgramFiles(const std::wstring& comparable) {
  wchar_t buf[MAX_PATH];
  std::wstring roots[3];
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                   SHGFP_TYPE_CURRENT, buf)))
    roots[0] = buf;
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86 | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                   SHGFP_TYPE_CURRENT, buf)))
    roots[1] = buf;
  // In a 32-bit process the first folder above is the x86 one; this variable names the 64-bit
  // folder.
  DWORD n = ::GetEnvironmentVariableW(L"ProgramW6432", buf, MAX_PATH);
  if (n > 0 && n < MAX_PATH) roots[2] = buf;
  std::vector<size_t> unused;
  for (const std::wstring& r : roots) {
    if (r.empty()) continue;
    std::wstring c = ComparableForm(r);
    // The folder itself counts as inside, as does anything below it. The list FoldersBetween fills
    // is not read here.
    if (ComparablePath(U16(c)) == ComparablePath(U16(comparable)) ||
        FoldersBetween(U16(c), U16(comparable), &unused))
      return true;
  }
  return false;
}

std::wstring WithoutTrailingSeparators(std::wstring folder) {
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

}  // namespace

FolderBefore NoteFolderBefore(const std::wstring& folder_text) {
  FolderBefore b;
  if (folder_text.empty()) return b;
  const std::wstring folder = WithoutTrailingSeparators(folder_text);
  b.comparable = ComparableForm(folder);
  // Anything at that name (a file too) was not made by this run.
  b.existed = ::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
  std::wstring at = folder;
  while (b.missing_levels < 64 && at.size() > 3 && ::GetFileAttributesW(at.c_str()) == INVALID_FILE_ATTRIBUTES) {
    ++b.missing_levels;
    const size_t cut = at.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut < 2) break;
    at.resize(cut < 3 ? 3 : cut);
  }
  return b;
}

bool CreatedSince(const FolderBefore& before, const std::wstring& folder_text) {
  if (before.comparable.empty() || before.existed || folder_text.empty()) return false;
  return ComparableForm(WithoutTrailingSeparators(folder_text)) == before.comparable;
}

bool ProtectInstallFolder(const std::wstring& folder_text, bool created_by_run) {
  if (folder_text.empty()) return false;
  const std::wstring folder = WithoutTrailingSeparators(folder_text);
  const std::wstring comparable = ComparableForm(folder);
  DWORD attrs = ::GetFileAttributesW(folder.c_str());
  const char* skip = nullptr;
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) skip = "no folder";
  else if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) skip = "a link";
  else if (IsProtectedFolder(U16(comparable), ProtectedFolders())) skip = "a root or well-known folder";
  else if (InProgramFiles(comparable)) skip = "in Program Files";
  else if (!created_by_run) skip = "not made by this install";
  if (skip) {
    ZIN_LOG("access list of \"{}\" left as it is: {}", WideToUtf8(folder), skip);
    return false;
  }

  // SYSTEM and Administrators: full control; Users: read and execute; each
  // inherited by subfolders and files (OICI).
  const wchar_t kSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kSddl, SDDL_REVISION_1, &sd, nullptr)) {
    ZIN_ERROR_TRIPLET(L"ConvertStringSecurityDescriptorToSecurityDescriptorW failed!");
    return false;
  }
  UniqueLocal free_sd(sd);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present || !dacl) return false;
  // Protected: nothing inherited from the parent; children get the new
  // inherited entries and keep their own.
  DWORD r = ::SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, dacl, nullptr);
  if (r != ERROR_SUCCESS) {
    DebugRecord(L"SetNamedSecurityInfoW %s failed, errcode: %ld\r\n", folder, static_cast<long>(r));
    ZIN_LOG("access list of \"{}\" not set: error {}", WideToUtf8(folder), r);
    return false;
  }
  DebugRecord(L"access list of %s: %s\r\n", folder, std::wstring(kSddl));
  ZIN_LOG("access list of \"{}\": {}", WideToUtf8(folder), WideToUtf8(kSddl));
  return true;
}

}  // namespace zin
