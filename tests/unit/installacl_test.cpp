// The access list given to an install folder outside Program Files.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>

#include "installacl.h"

namespace {

std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// The folder's access list as the system shows it, and whether it is protected.
std::wstring Sddl(const std::wstring& path, bool* is_protected = nullptr) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &sd) != ERROR_SUCCESS)
    return L"(unreadable)";
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  if (is_protected) *is_protected = (control & SE_DACL_PROTECTED) != 0;
  wchar_t* text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                       nullptr);
  std::wstring out = text ? text : L"";
  LocalFree(text);
  LocalFree(sd);
  return out;
}

std::wstring Scratch(const wchar_t* tag) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring d = std::wstring(tmp) + L"zt_acl_" + tag + L"_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(d.c_str(), nullptr);
  return d;
}

void Touch(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  CloseHandle(h);
}

// The rights an allow entry gives the well-known group or user (0 for none).
DWORD Allowed(const std::wstring& path, WELL_KNOWN_SID_TYPE who) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  if (!CreateWellKnownSid(who, nullptr, sid, &size)) return 0;
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &sd) != ERROR_SUCCESS)
    return 0;
  DWORD mask = 0;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACE_HEADER* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (EqualSid(&allowed->SidStart, sid)) mask |= allowed->Mask;
  }
  LocalFree(sd);
  return mask;
}

// Gives Everyone modify rights: a folder on a drive that lets users write.
void OpenToEveryone(const std::wstring& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;WD)", SDDL_REVISION_1, &sd, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
  EXPECT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(sd);
  ASSERT_TRUE(Allowed(path, WinWorldSid) & FILE_WRITE_DATA) << "Everyone can write " << Narrow(path);
}

constexpr DWORD kWrite = FILE_WRITE_DATA | FILE_APPEND_DATA;

// What Wine shows of a file's list is what maps onto Unix modes: the owner,
// SYSTEM and Everyone (the "others" bits). It keeps neither the protected
// flag nor the Administrators and Users entries, and it still merges the
// parent's inheritable entries (so these folders sit below the temporary
// folder, which no one else may write); where the system keeps the list
// (Windows) all of it is checked.
void ExpectProtected(const std::wstring& d) {
  EXPECT_EQ(Allowed(d, WinLocalSystemSid) & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS)) << Narrow(d);
  EXPECT_EQ(Allowed(d, WinWorldSid) & kWrite, 0u) << "Everyone cannot write " << Narrow(d);
  bool prot = false;
  std::wstring sddl = Sddl(d, &prot);
  if (prot) {
    EXPECT_EQ(Allowed(d, WinBuiltinAdministratorsSid) & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS));
    EXPECT_EQ(Allowed(d, WinBuiltinUsersSid), static_cast<DWORD>(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE));
    EXPECT_EQ(sddl.find(L";ID;"), std::wstring::npos) << "nothing inherited from the parent: " << Narrow(sddl);
  }
}

TEST(InstallAcl, ProductFoldersGetTheProtectedList) {
  const std::wstring base = Scratch(L"prod");
  struct Case {
    const wchar_t* name;
    bool created, uninst_data, want;
  } cases[] = {
      {L"new", true, false, true},            // this run made it
      {L"filled", true, true, true},          // ... and the install filled it
      {L"earlier", false, true, false},       // there before: a user's folder an install went into
      {L"foreign", false, false, false},      // someone else's folder
      {L"trailing\\", true, true, true},
  };
  for (const Case& c : cases) {
    std::wstring d = base + L"\\" + c.name;
    ASSERT_TRUE(CreateDirectoryW(d.c_str(), nullptr)) << Narrow(d);
    OpenToEveryone(d);
    if (c.uninst_data) Touch(d + L"\\Uninst.dar0");
    const std::wstring before = Sddl(d);
    EXPECT_EQ(zin::ProtectInstallFolder(d, c.created), c.want) << Narrow(d);
    if (c.want) {
      ExpectProtected(d);
    } else {
      EXPECT_EQ(Sddl(d), before) << Narrow(d);
    }
  }
}

TEST(InstallAcl, NeverRootsWellKnownOrProgramFolders) {
  wchar_t buf[MAX_PATH];
  std::wstring pf_new;
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buf)));
  pf_new = std::wstring(buf) + L"\\ZinAclTest_" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(pf_new.c_str(), nullptr));
  Touch(pf_new + L"\\Uninst.dar0");
  GetWindowsDirectoryW(buf, MAX_PATH);
  const std::wstring windows = buf;
  const std::wstring temp = Scratch(L"x");
  const std::wstring cases[] = {L"", L"C:\\", L"C:", pf_new, pf_new + L"\\", windows, temp + L"\\missing"};
  for (const std::wstring& p : cases) {
    std::wstring before = p.size() > 3 ? Sddl(p) : L"";
    EXPECT_FALSE(zin::ProtectInstallFolder(p, true)) << Narrow(p);
    if (p.size() > 3) { EXPECT_EQ(Sddl(p), before) << Narrow(p); }
  }
  DeleteFileW((pf_new + L"\\Uninst.dar0").c_str());
  RemoveDirectoryW(pf_new.c_str());
}

// Whether the install made the folder is noted before it does: a folder
// that was there (or a file of that name) is never its own, nor is another
// folder than the noted one.
TEST(InstallAcl, CreatedOnlyWhenNotThereBefore) {
  const std::wstring base = Scratch(L"before");
  CreateDirectoryW((base + L"\\old").c_str(), nullptr);
  Touch(base + L"\\afile");
  struct Case {
    std::wstring noted, asked;
    bool make, want;
    int levels;  // folders the run is to make
  } cases[] = {
      {base + L"\\fresh", base + L"\\fresh", true, true, 1},
      {base + L"\\fresh2\\", base + L"\\FRESH2", true, true, 1},
      {base + L"\\a\\b\\c", base + L"\\a\\b\\c", true, true, 3},
      {base + L"\\old", base + L"\\old", false, false, 0},
      {base + L"\\old\\new", base + L"\\old\\new", true, true, 1},
      {base + L"\\afile", base + L"\\afile", false, false, 0},
      {base + L"\\one", base + L"\\two", true, false, 1},
      {L"", base + L"\\none", true, false, 0},
  };
  for (const Case& c : cases) {
    zin::FolderBefore b = zin::NoteFolderBefore(c.noted);
    EXPECT_EQ(b.missing_levels, c.levels) << Narrow(c.noted);
    if (c.make) SHCreateDirectoryExW(nullptr, c.asked.c_str(), nullptr);
    EXPECT_EQ(zin::CreatedSince(b, c.asked), c.want) << Narrow(c.noted) << " / " << Narrow(c.asked);
  }
}

// The product's data folder keeps the entries it holds of its own.
TEST(InstallAcl, DataFolderKeepsItsOwnEntries) {
  const std::wstring d = Scratch(L"kids");
  const std::wstring data = d + L"\\data";
  ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
  OpenToEveryone(d);
  OpenToEveryone(data);
  Touch(d + L"\\Uninst.dar0");
  ASSERT_TRUE(zin::ProtectInstallFolder(d, true));
  ExpectProtected(d);
  EXPECT_NE(Allowed(data, WinWorldSid) & FILE_WRITE_DATA, 0u) << "Everyone still writes " << Narrow(Sddl(data));
}

}  // namespace
