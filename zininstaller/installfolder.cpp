/*
 * Settles where the product may go: it turns typed text into a normal folder path or a reason for
 * refusal, builds a default below Program Files and compares the drive's free space with the need.
 */
#include "installfolder.h"

#include <windows.h>
#include <shlobj.h>

#include "installrules.h"
#include "portable/installpath.h"
#include "wellknownfolders.h"

namespace zin {

bool AcceptInstallFolder(const std::wstring& text, std::wstring* folder, std::string* why) {
  std::u16string normal;
  InstallPathFault fault = NormalizeInstallPath(std::u16string(text.begin(), text.end()), &normal);
  if (fault != InstallPathFault::kNone) {
    *why = InstallPathFaultText(fault);
    return false;
  }
  std::wstring w(normal.begin(), normal.end());
  // Short names and other spellings of a well-known folder count as that folder.
  std::wstring c = ComparableForm(w);
  // The comparable form serves this test only; the caller gets the normal form.
  if (IsWellKnownOrAbove(std::u16string(c.begin(), c.end()), ProtectedFolders())) {
    *why = "a well-known folder or above one";
    return false;
  }
  *folder = w;
  return true;
}

std::wstring DefaultInstallFolder(const std::wstring& base, const std::wstring& product_name) {
  wchar_t pf[MAX_PATH] = {};
  // DONT_VERIFY yields the path without checking that the folder exists.
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                SHGFP_TYPE_CURRENT, pf)))
    return {};
  std::wstring name = base.empty() ? product_name : base;
  if (name.empty()) return {};
  return std::wstring(pf) + L"\\" + name;
}

bool EnoughFreeSpace(const std::wstring& folder, const std::wstring& need_text, uint64_t* need) {
  ULARGE_INTEGER avail{}, total{}, free_bytes{};
  // The first two units, such as "C:", name the drive. A failed query counts as no free space, so
  // only a need of 0 passes.
  if (!::GetDiskFreeSpaceExW(folder.substr(0, 2).c_str(), &avail, &total, &free_bytes))
    free_bytes.QuadPart = 0;
  *need = ParseNeedBytes(need_text);
  return free_bytes.QuadPart >= *need;
}

}  // namespace zin
