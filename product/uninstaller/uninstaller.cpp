// Uninstall.exe: the product's uninstaller.
//
// Started from the install folder, it copies itself into a private folder
// under the temporary folder, starts the copy and waits for it, and exits with
// the copy's exit code. The copy loads the configuration ("Uninst.dar0") and
// the uninstall chunk ("Uninst.dar1") from the install folder into a script
// engine and fires the uninstall events.
//
//   Uninstall.exe [/S] [/LOG=file]   /S: silent, no window, no feedback;
//                                    /LOG=: the log's lines also go to that file
// Exit codes (the installer's table, exitcodes.h): 0 removed, 1602 cancelled
// by the user, 5 not run as an administrator (nothing removed), 1603 not
// removed or the run ended abruptly.
#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cvybaselog.h"
#include "exitcodes.h"
#include "portable/adminrights.h"
#include "installtx.h"
#include "strconv.h"
#include "uitexts.h"
#include "uninstcontract.h"
#include "unattended.h"
#include "uninstdialogs.h"
#include "uninstwindow.h"
#include "win32util.h"
#include "winhandles.h"
#include "zinscriptengine.h"

extern "C" int zin_dll_search_restricted;

namespace {

constexpr int kRemoved = zin::kExitDone;
constexpr int kCancelled = zin::kExitCancelled;
constexpr int kNotRemoved = zin::kExitFailed;
constexpr wchar_t kLogSwitch[] = L"/LOG=";

// Not removed: the reason a failure noted (a held file, a full disk), else 1603.
UINT NotRemovedCode() {
  unsigned noted = zin::NotedFailure();
  return noted ? noted : static_cast<UINT>(kNotRemoved);
}

const bool g_static_start = (ZINScriptEngine::SetAbruptExitSource(&NotRemovedCode),
                             ZINScriptEngine::Instance(), zin_dll_search_restricted != 0);

struct Args {
  bool silent = false;
  bool log_given = false;
  std::wstring log_file;     // "/LOG=": a full path in the copy
  std::wstring install_dir;  // set in the temporary copy
};

Args ParseArgs() {
  Args a;
  int argc = 0;
  zin::UniqueLocal owner(::CommandLineToArgvW(::GetCommandLineW(), &argc));
  LPWSTR* argv = static_cast<LPWSTR*>(owner.get());
  for (int i = 1; argv && i < argc; ++i) {
    std::wstring s = argv[i];
    if (s == kSilentSwitch || s == kSilentSwitchLower) a.silent = true;
    else if (s == kInstallDirSwitch && i + 1 < argc) a.install_dir = argv[++i];
    else if (s.compare(0, wcslen(kLogSwitch), kLogSwitch) == 0) {
      a.log_given = true;
      a.log_file = s.substr(wcslen(kLogSwitch));
    }
  }
  return a;
}

std::wstring ModulePath() {
  std::wstring p(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, &p[0], static_cast<DWORD>(p.size()));
    if (n < p.size()) { p.resize(n); return p; }
    p.resize(p.size() * 2);
  }
}

std::wstring FolderOf(const std::wstring& path) {
  size_t s = path.find_last_of(L"\\/");
  return s == std::wstring::npos ? std::wstring() : path.substr(0, s);
}

std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

// A folder under the temporary folder that only administrators, the system and
// the current user may write to: the elevated copy loads DLLs from it.
bool CreatePrivateFolder(std::wstring* out) {
  zin::UniqueHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
  DWORD len = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &len);
  std::vector<BYTE> buf(len);
  if (!::GetTokenInformation(token.get(), TokenUser, buf.data(), len, &len)) return false;
  LPWSTR sid = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &sid)) return false;
  zin::UniqueLocal free_sid(sid);
  std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + std::wstring(sid) + L")";
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
    return false;
  zin::UniqueLocal free_sd(sd);
  SECURITY_ATTRIBUTES sa = {sizeof sa, sd, FALSE};
  wchar_t tmp[MAX_PATH];
  DWORD n = ::GetTempPathW(MAX_PATH, tmp);
  bool ok = false;
  if (n > 0 && n < MAX_PATH) {
    for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
      wchar_t name[64];
      wsprintfW(name, L"ZinUninst_%08lX", ::GetTickCount() ^ (::GetCurrentProcessId() << 8) ^ attempt);
      std::wstring dir = std::wstring(tmp) + name;
      if (::CreateDirectoryW(dir.c_str(), &sa)) {
        *out = dir;
        ok = true;
      }
    }
  }
  return ok;
}

// The original: copy, start the copy, wait, pass its exit code on.
int RunOriginal(const Args& args) {
  std::wstring self = ModulePath();
  std::wstring dir;
  if (!CreatePrivateFolder(&dir)) {
    zin::DebugRecord(L"uninstaller: cannot create the private folder\r\n");
    return kNotRemoved;
  }
  std::wstring copy = dir + L"\\" + kUninstallerName;
  if (!::CopyFileW(self.c_str(), copy.c_str(), FALSE)) {
    ::RemoveDirectoryW(dir.c_str());
    return kNotRemoved;
  }
  std::wstring cmd = Quote(copy) + L" " + kInstallDirSwitch + L" " + Quote(FolderOf(self));
  if (args.silent) cmd += std::wstring(L" ") + kSilentSwitch;
  if (args.log_given) {
    // The copy runs in another folder: a relative name is made whole here.
    wchar_t full[MAX_PATH];
    DWORD n = args.log_file.empty() ? 0 : ::GetFullPathNameW(args.log_file.c_str(), MAX_PATH, full, nullptr);
    std::wstring file = n > 0 && n < MAX_PATH ? std::wstring(full) : args.log_file;
    cmd += L" " + Quote(kLogSwitch + file);
  }
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessW(copy.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) {
    ::DeleteFileW(copy.c_str());
    ::RemoveDirectoryW(dir.c_str());
    return kNotRemoved;
  }
  zin::UniqueHandle thread(pi.hThread), process(pi.hProcess);
  ::WaitForSingleObject(process.get(), INFINITE);
  DWORD code = kNotRemoved;
  ::GetExitCodeProcess(process.get(), &code);
  return static_cast<int>(code);
}

bool LoadChunk(LockedEngine& engine, const std::wstring& path, const char* name) {
  zin::UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return false;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart <= 0 || size.QuadPart > (64 << 20)) return false;
  std::string data(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!::ReadFile(f.get(), &data[0], static_cast<DWORD>(data.size()), &got, nullptr) || got != data.size())
    return false;
  return engine.DoBuffer(data.data(), data.size(), name);
}

void Fire(LockedEngine& engine, const char* function) {
  lua_State* L = engine.State();
  int top = lua_gettop(L);
  lua_getglobal(L, function);
  if (lua_type(L, -1) == LUA_TFUNCTION) engine.CallProtected(0, 0);
  lua_settop(L, top);
}

bool KeyExists(HKEY root, const std::wstring& sub) {
  if (sub.empty()) return false;
  zin::UniqueHKey k;
  return ::RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, k.put()) == ERROR_SUCCESS;
}

// The language an install recorded in the product key ("" when none).
std::wstring RecordedLanguage(const std::wstring& product_key) {
  if (product_key.empty()) return {};
  wchar_t buf[64] = {};
  DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, product_key.c_str(), kLanguageValue, RRF_RT_REG_SZ,
                     &type, buf, &size) != ERROR_SUCCESS)
    return {};
  return buf;
}

// Every file still in dir (recursively) except skip.
void RemainingFiles(const std::wstring& dir, const std::wstring& skip, std::vector<std::wstring>* out) {
  WIN32_FIND_DATAW fd;
  zin::UniqueFind it(::FindFirstFileW((dir + L"\\*").c_str(), &fd));
  if (!it) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring p = dir + L"\\" + name;
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      RemainingFiles(p, skip, out);
    else if (::lstrcmpiW(p.c_str(), skip.c_str()) != 0)
      out->push_back(p);
  } while (::FindNextFileW(it.get(), &fd));
}

void ScheduleTreeRemoval(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  zin::UniqueFind it(::FindFirstFileW((dir + L"\\*").c_str(), &fd));
  if (it) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring p = dir + L"\\" + name;
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        ScheduleTreeRemoval(p);
      else
        ::MoveFileExW(p.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    } while (::FindNextFileW(it.get(), &fd));
  }
  ::MoveFileExW(dir.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The copy's files, scheduled for deletion at the next reboot: it cannot
// delete its own running image; with it go what the run left beside it (the
// statistics DLLs, the logs), then the folder, which must be empty by then.
void ScheduleSelf(const std::wstring& self, const std::wstring& work) {
  std::vector<std::wstring> files = {self, work + L"\\qmstat.dll", work + L"\\udp_qm.dll"};
  WIN32_FIND_DATAW fd;
  zin::UniqueFind logs(::FindFirstFileW((work + L"\\Uninstall*.log").c_str(), &fd));
  if (logs) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(work + L"\\" + fd.cFileName);
    } while (::FindNextFileW(logs.get(), &fd));
  }
  for (const std::wstring& f : files) {
    if (::GetFileAttributesW(f.c_str()) != INVALID_FILE_ATTRIBUTES)
      ::MoveFileExW(f.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  ::MoveFileExW(work.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

struct CopyRun {
  std::wstring self, work, dir;  // the copy, its folder, the install folder
  std::wstring uninst_key, product_key;
};

// The uninstall events and the result, on the calling thread (which holds the
// engine from the first event to the last). ask_feedback, when set, asks for
// the feedback form between the uninstall and the last event.
int RemoveProduct(const CopyRun& r, const UninstallChoices& choices,
                  const std::function<bool(Feedback*)>& ask_feedback, std::wstring* kept_folder) {
  LockedEngine e = ZINScriptEngine::Lock();
  e.SetGlobalText(kGlobalUninstallPath, L"");
  e.SetGlobalBool(kGlobalKeepUserSetting, false);
  e.SetGlobalBool(kGlobalClearUserData, choices.clear_user_data);

  // COM for the events' shell calls.
  auto com = zin::InitCom();
  Fire(e, kEventBeforeInit);
  Fire(e, kEventOnUninstall);
  Feedback feedback;
  if (ask_feedback && ask_feedback(&feedback)) {
    e.SetGlobalText(kGlobalReasons, feedback.reasons);
    e.SetGlobalText(kGlobalSuggestion, feedback.suggestion);
    e.SetGlobalText(kGlobalContact, feedback.contact);
    Fire(e, kEventFeedBack);
  }
  Fire(e, kEventAfterUninstall);

  const std::wstring& dir = r.dir;
  // Removed: the entry and product keys are gone, and the install folder is
  // gone or holds only what is scheduled for deletion at reboot.
  bool keys_gone = !KeyExists(HKEY_LOCAL_MACHINE, r.uninst_key) && !KeyExists(HKEY_LOCAL_MACHINE, r.product_key);
  std::wstring original = dir + L"\\" + kUninstallerName;
  std::vector<std::wstring> rest, kept;
  bool folder_exists = ::GetFileAttributesW(dir.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (folder_exists) RemainingFiles(dir, original, &rest);
  // An uninstall by the record leaves others' files on purpose: they do not
  // count as left over, and only the product's own folders may go.
  const bool by_record = e.GetGlobalBool(kGlobalByRecord);
  if (by_record) {
    std::wstring text = e.GetGlobalText(kGlobalKept);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find(L'\n', at);
      if (end == std::wstring::npos) end = text.size();
      if (end > at) kept.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    rest.erase(std::remove_if(rest.begin(), rest.end(),
                              [&](const std::wstring& p) {
                                return std::any_of(kept.begin(), kept.end(), [&](const std::wstring& k) {
                                  return ::lstrcmpiW(p.c_str(), k.c_str()) == 0;
                                });
                              }),
               rest.end());
  }
  int code = keys_gone && rest.empty() ? kRemoved : static_cast<int>(NotRemovedCode());
  bool self_scheduled = false;
  if (code == kRemoved && folder_exists) {
    if (!by_record) {
      ScheduleTreeRemoval(dir);  // the waiting original and the folder
    } else {
      // The script moves the waiting original out; one still there waits.
      if (::GetFileAttributesW(original.c_str()) != INVALID_FILE_ATTRIBUTES)
        ::MoveFileExW(original.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
      // The private copy's files before the folders that held the install.
      ScheduleSelf(r.self, r.work);
      self_scheduled = true;
      // The folders this install made, deepest first; a folder that still
      // holds anything then stays.
      std::wstring folder = dir;
      for (int level = e.GetGlobalInt(kGlobalFolderLevels); level > 0 && kept.empty(); --level) {
        ::MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        size_t cut = folder.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut < 3) break;
        folder.resize(cut);
      }
    }
  }
  if (!self_scheduled) ScheduleSelf(r.self, r.work);
  *kept_folder = kept.empty() ? std::wstring() : dir;
  return code;
}

// The temporary copy: run the uninstall chunk.
int RunCopy(const Args& args) {
  // A silent run never shows a box: each is answered with its default button.
  zin::SetUnattended(args.silent);
  CopyRun r;
  r.self = ModulePath();
  r.work = FolderOf(r.self);
  r.dir = args.install_dir;
  auto schedule_self = [&] { ScheduleSelf(r.self, r.work); };
  std::wstring log_path = r.work + L"\\Uninstall.log";
  zin::CVYBaseLog::Instance().InitLogger(zin::WideToAnsi(log_path));
  if (args.log_given) {
    std::string why;
    if (!zin::CVYBaseLog::Instance().AddCopyFile(args.log_file, &why)) {
      std::wstring text = L"The uninstaller cannot open the log file \"" + args.log_file + L"\": " +
                          zin::Utf8ToWide(why) + L". Nothing was removed.";
      ZIN_LOG("{}", zin::WideToUtf8(text));
      if (!args.silent) {
        // The log line above stays as it is; the box speaks the configured language.
        std::wstring box = zin::UiText("uninstall.log_failed.text", text.c_str(),
                                       {{"path", args.log_file}, {"reason", zin::Utf8ToWide(why)}});
        zin::ShowMessageBox(nullptr, box, zin::UiText("uninstall.title", L"卸载"), MB_ICONERROR | MB_OK);
      }
      schedule_self();
      return kNotRemoved;
    }
  }

  std::wstring product;
  bool feedback_wanted = false;
  {
    // The data files and the settling of an earlier install, under the lock;
    // the events take it again on the thread that runs them.
    LockedEngine e = ZINScriptEngine::Lock();
    const std::wstring& dir = r.dir;
    auto load = [&] {
      return LoadChunk(e, dir + L"\\" + kConfigData, kConfigChunk) && LoadChunk(e, dir + L"\\" + kUninstallData, kUninstallChunk);
    };
    // An install killed while it replaced the data files left the old ones
    // in its journal: settled, they are back.
    bool loaded = load();
    if (!loaded && zin::tx::Recover(dir) == zin::tx::Settled::kRolledBack) loaded = load();
    if (!loaded) {
      zin::DebugRecord(L"uninstaller: cannot load the data files in %s\r\n", dir);
      if (!args.silent)
        zin::ShowMessageBox(nullptr, zin::UiText("uninstall.data_missing.text", L"卸载数据文件缺失或已损坏，无法卸载。"),
                            zin::UiText("uninstall.title", L"卸载"), MB_ICONERROR | MB_OK);
      schedule_self();
      return kNotRemoved;
    }
    product = e.GetGlobalText(kGlobalProductName);
    r.uninst_key = e.GetGlobalText(kGlobalUninstSubKey);
    r.product_key = e.GetGlobalText(kGlobalRegSubKey);
    // The language the install used, as it recorded it; else the configuration's choice.
    std::string lang = zin::ChooseRunLanguage(zin::WideToUtf8(RecordedLanguage(r.product_key)),
                                              zin::WideToUtf8(e.GetGlobalText(zin::kGlobalLanguage)));
    e.SetGlobalText(zin::kGlobalLanguageUsed, zin::Utf8ToWide(lang));
    // The install is per-machine: without administrator rights the uninstall
    // would remove what the user may delete and fail on the rest, leaving a
    // broken product. It ends before it removes (or settles) anything.
    const zin::AdminMembership membership = zin::CurrentAdminMembership();
    if (membership == zin::AdminMembership::kUnknown) ZIN_LOG("administrator rights could not be checked");
    const zin::RightsDecision rights = zin::DecideRights(membership, true, args.silent);
    if (rights != zin::RightsDecision::kGoOn) {
      zin::DebugRecord(L"uninstaller: not elevated, nothing removed\r\n");
      ZIN_LOG("no administrator rights (the Administrators group is not enabled): nothing removed");
      if (rights == zin::RightsDecision::kEndWithBox)
        zin::ShowMessageBox(nullptr,
                            zin::UiText("uninstall.need_admin.text", L"卸载 {product} 需要管理员权限。请以管理员身份重新运行卸载程序。",
                                        {{"product", product}}),
                            zin::UiText("uninstall.title", L"卸载"), MB_ICONERROR | MB_OK);
      schedule_self();
      return zin::kExitAccessDenied;
    }
    // An install of the product that was killed or failed is settled first:
    // the uninstall then sees a whole install (or none).
    if (!zin::tx::RecoverAtStart(r.product_key, {dir})) {
      // Removing files an install is still writing, or half put back, would
      // leave neither version: nothing is removed then.
      zin::DebugRecord(L"uninstaller: an install of the product in %s is not settled, nothing removed\r\n", dir);
      ZIN_LOG("an install of the product in {} is running or could not be settled: nothing removed",
              zin::WideToUtf8(dir));
      if (!args.silent)
        zin::ShowMessageBox(nullptr,
                            zin::UiText("uninstall.not_settled.text", L"{product} 正在安装或上次安装未能完成恢复，请稍后再卸载。",
                                        {{"product", product}}),
                            zin::UiText("uninstall.title", L"卸载"), MB_ICONWARNING | MB_OK);
      schedule_self();
      return kNotRemoved;
    }
    // The feedback form only for a product that has somewhere to send it.
    feedback_wanted = !e.GetGlobalText(kGlobalFeedbackUrl).empty();
  }

  if (args.silent) {
    std::wstring kept;
    return RemoveProduct(r, UninstallChoices(), nullptr, &kept);
  }

  // The skinned window of the carried skin package; the plain dialogs when
  // it carries none that has the uninstaller's pages.
  if (LoadUninstallSkin()) {
    UninstallWindowRun run;
    run.product = product;
    run.feedback_wanted = feedback_wanted;
    run.cancelled_code = kCancelled;
    run.uninstall = [&r](const UninstallChoices& choices, const std::function<bool(Feedback*)>& ask,
                         std::wstring* kept) { return RemoveProduct(r, choices, ask, kept); };
    int code = kNotRemoved;
    if (RunUninstallWindow(run, &code)) {
      if (code == kCancelled) schedule_self();
      return code;
    }
    ZIN_LOG("the uninstaller's window could not be shown: its plain dialogs are used");
  }

  UninstallChoices choices;
  if (!AskUninstall(product, &choices)) {
    schedule_self();
    return kCancelled;
  }
  std::function<bool(Feedback*)> ask;
  if (feedback_wanted) ask = [&product](Feedback* f) { return AskFeedback(product, f); };
  std::wstring kept;
  int code = RemoveProduct(r, choices, ask, &kept);
  ShowDone(product, code == kRemoved, kept);
  return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  Args args = ParseArgs();
  int code = args.install_dir.empty() ? RunOriginal(args) : RunCopy(args);
  // Leave without unwinding the script state: the events are over.
  ::ExitProcess(static_cast<UINT>(code));
}
