// CDlgInstall: set-up, control handlers, path checks and the start of the
// installed application. The install run itself is in installrun.cpp.
#include "dlginstall.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <vector>

#include "appglobals.h"
#include "cvybaselog.h"
#include "installfolder.h"
#include "installmgr.h"
#include "installrules.h"
#include "shellexec.h"
#include "strconv.h"
#include "unattended.h"
#include "vystatmodule.h"
#include "winhandles.h"
#include "zinscriptengine.h"

using namespace skinui;

namespace {

const wchar_t kHyphens[] = L"-----------------------------";  // 29

std::string GlobalName(const std::wstring& s) { return zin::WideToUtf8(s); }

// The folder the user picks in the system's folder dialog, opened at `start`;
// empty when the dialog is cancelled or cannot be shown.
std::wstring PickFolder(HWND owner, const std::wstring& start) {
  zin::com_ptr<IFileOpenDialog> dlg;
  // Needs COM initialised on the calling thread; a failure here looks the same to the caller as a
  // cancelled dialog.
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dlg.put_void())))
    return {};
  {
    zin::UniqueCoTaskMem<ITEMIDLIST_ABSOLUTE> pidl;
    // A start folder that cannot be parsed is no error: the dialog then opens wherever the system
    // chooses.
    if (SUCCEEDED(::SHParseDisplayName(start.c_str(), nullptr, pidl.put(), 0, nullptr))) {
      zin::com_ptr<IShellItem> folder;
      if (SUCCEEDED(::SHCreateItemFromIDList(pidl.get(), IID_IShellItem, folder.put_void()))) {
        // The default folder counts only while the dialog remembers no earlier one; SetFolder
        // overrides that memory, so the dialog opens at `start` either way.
        dlg->SetDefaultFolder(folder.get());
        dlg->SetFolder(folder.get());
      }
    }
  }
  std::wstring chosen;
  dlg->SetOptions(FOS_PICKFOLDERS);
  if (SUCCEEDED(dlg->Show(owner))) {
    zin::com_ptr<IShellItem> item;
    if (SUCCEEDED(dlg->GetResult(item.put()))) {
      zin::UniqueCoTaskMem<wchar_t> path;
      // Items without a file system path, such as virtual folders, fail here and leave the result
      // empty.
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, path.put())) && path) chosen = path.get();
    }
  }
  return chosen;
}

}  // namespace

// A script event fired from a handler holds the engine lock, and a message box
// it shows runs a message loop on this thread: a second handler started from
// there would lock the engine again and hang. While the event runs the window
// takes no input and every handler refuses to start.
class CDlgInstall::EventScope {
 public:
  explicit EventScope(CDlgInstall& dlg) : dlg_(dlg) {
    // The flag is a plain bool, not a count, so scopes must not nest: the inner one would clear it
    // while the outer event is still running. Handlers test Busy before they get this far.
    dlg_.in_event_ = true;
    ::EnableWindow(dlg_.m_hWnd, FALSE);
  }
  // Being a destructor, this also gives the window its input back when the event leaves by an
  // exception.
  ~EventScope() {
    ::EnableWindow(dlg_.m_hWnd, TRUE);
    dlg_.in_event_ = false;
  }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;

 private:
  CDlgInstall& dlg_;
};

// The control names must match those in the skin layout, as the lookups in InitWindow do.
SKINUI_BEGIN_NOTIFY_MAP(CDlgInstall)
SKINUI_NOTIFY(L"click", L"BtnClose", OnCloseBtn)
SKINUI_NOTIFY(L"click", L"BtnLicenceLink", OnLicenceLink)
SKINUI_NOTIFY(L"click", L"BtnInstall", OnInstallBtn)
SKINUI_NOTIFY(L"click", L"BtnSelectPath", OnSelectPath)
SKINUI_NOTIFY(L"click", L"BtnStart", OnStartBtn)
SKINUI_NOTIFY(L"selectchanged", L"CheckLicence", OnLicenceCheck)
SKINUI_NOTIFY(L"timer", L"", OnTimer)
SKINUI_END_NOTIFY_MAP()

template <class T>
T* CDlgInstall::Lookup(const wchar_t* name, CControlUI* parent) {
  CControlUI* c = parent ? m_pm.FindSubControlByName(parent, name) : m_pm.FindControl(name);
  // Gives null both for a missing control and for one of another type, so a skin may leave
  // controls out; users of these pointers test them first.
  return dynamic_cast<T*>(c);
}

void CDlgInstall::InitWindow() {
  SetIcon(128);
  tab_main_ = Lookup<CTabLayoutUI>(L"TabMain");
  init_view_ = Lookup<CVerticalLayoutUI>(L"VertInitView");
  install_view_ = Lookup<CVerticalLayoutUI>(L"VertInstallView");
  complete_view_ = Lookup<CVerticalLayoutUI>(L"VertCompleteView");
  update_view_ = Lookup<CVerticalLayoutUI>(L"VertUpdateView");
  info_tip_view_ = Lookup<CVerticalLayoutUI>(L"VertInfoTipView");
  caption_row_ = Lookup<CHorizontalLayoutUI>(L"HorizCaptionBtn");
  if (init_view_) {
    btn_install_ = Lookup<CButtonUI>(L"BtnInstall", init_view_);
    edit_path_ = Lookup<CRichEditUI>(L"EditInstallPath", init_view_);
    check_licence_ = Lookup<COptionUI>(L"CheckLicence", init_view_);
    check_desktop_launch_ = Lookup<COptionUI>(L"CheckDesktopLaunch", init_view_);
    check_auto_startup_ = Lookup<COptionUI>(L"CheckAutoStartup", init_view_);
    install_search_server_ = Lookup<COptionUI>(L"InstallSearchServer", init_view_);
    label_tavrin_ = Lookup<CLabelUI>(L"LabelTavrin", init_view_);
  }
  if (install_view_) {
    progress_ = Lookup<CProgressUI>(L"ProgressInstall", install_view_);
    label_progress_ = Lookup<CLabelUI>(L"LabelInstallValue", install_view_);
  }
  if (complete_view_) {
    btn_start_ = Lookup<CButtonUI>(L"BtnStart", complete_view_);
    complete_label_ = Lookup<CLabelUI>(L"CompleteViewlabel", complete_view_);
  }

  // The edit's text may name a global ("$name$") whose value replaces it.
  std::wstring path_text, placeholder, placeholder_value;
  bool has_placeholder = false;
  if (edit_path_) {
    path_text = edit_path_->GetText();
    has_placeholder = zin::PlaceholderName(path_text, &placeholder);
  }
  std::wstring title;
  int app_id = 0;
  bool startup_visible = false, startup_check = false, has_licence = false;
  {
    LockedEngine e = ZINScriptEngine::Lock();
    title = e.GetGlobalText(kGlobalProductName) + L"安装";
    app_id = e.GetGlobalInt(kGlobalAppId);
    startup_visible = e.GetGlobalBool(kGlobalStartupCheckVisible);
    startup_check = e.GetGlobalBool(kGlobalStartupCheck);
    has_licence = !e.GetGlobalText(kGlobalLicenceUrl).empty();
    if (has_placeholder) placeholder_value = e.GetGlobalText(GlobalName(placeholder).c_str());
  }
  ::SetWindowTextW(m_hWnd, title.c_str());

  if (app_id != 163 && install_search_server_) install_search_server_->SetVisible(false);

  bool dpi_failed = false;
  int dpi = GetMonitorDpi(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &dpi_failed);
  if (dpi_failed) zin::ShowMessageBox(m_hWnd, L"GetDpiForMonitor failed", L"Notification", MB_OK);
  CPaintManagerUI::SetAllDPI(zin::SnapDpi(dpi));

  if (check_auto_startup_) {
    check_auto_startup_->SetVisible(startup_visible);
    check_auto_startup_->Selected(startup_check, true);
  }

  // A product without a licence page shows no licence box or link (the box
  // stays ticked, so the install button stays enabled).
  if (!has_licence) {
    if (check_licence_) check_licence_->SetVisible(false);
    if (auto* link = Lookup<CControlUI>(L"BtnLicenceLink", init_view_)) link->SetVisible(false);
  }

  if (edit_path_) {
    std::wstring text = path_text;
    zin::DebugRecord(L"%s", text);
    if (has_placeholder && !placeholder_value.empty()) {
      text = zin::ReplacePlaceholder(text, placeholder, placeholder_value);
      edit_path_->SetText(text);
      zin::DebugRecord(L"%s", kHyphens);
      zin::DebugRecord(L"%s", text);
      zin::DebugRecord(L"%s", kHyphens);
    }
  }
  CenterWindow();
}

void CDlgInstall::ShowBox(const wchar_t* text, const wchar_t* title, UINT type) {
  zin::ShowMessageBox(m_hWnd, text, title, type);
}

void CDlgInstall::OnLicenceCheck(TNotifyUI&) {
  if (Busy()) return;
  // The install button follows the licence tick, so clearing the tick disables it again.
  if (btn_install_ && check_licence_) btn_install_->SetEnabled(check_licence_->IsSelected());
}

void CDlgInstall::OnLicenceLink(TNotifyUI&) {
  if (Busy()) return;
  std::wstring url;
  {
    LockedEngine e = ZINScriptEngine::Lock();
    url = e.GetGlobalText(kGlobalLicenceUrl);
  }
  ::ShellExecuteW(nullptr, nullptr, url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CDlgInstall::OnCloseBtn(TNotifyUI&) {
  if (Busy()) return;
  // On the completion page the window closes without a question. Elsewhere the user must confirm,
  // and the close is posted so that this handler returns first.
  if (complete_view_ && complete_view_->IsVisible()) {
    Close(1);
    return;
  }
  if (zin::ShowMessageBox(m_hWnd, L"您确定要退出安装程序？", L"提醒", MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
    PostMessage(WM_CLOSE, 2, 0);
}

void CDlgInstall::OnSelectPath(TNotifyUI&) {
  if (Busy() || !edit_path_) return;
  std::wstring start = edit_path_->GetText();
  // Picks the dialog's start folder: the typed path if it exists, else its parent, else Program
  // Files. With "D:\Apps\Zin" missing it tries "D:\Apps", and if that is missing too it goes to
  // Program Files without trying "D:\".
  if (start.empty() || !::PathFileExistsW(start.c_str())) {
    std::vector<wchar_t> buf(start.begin(), start.end());
    // PathRemoveFileSpecW edits in place and expects at least MAX_PATH units. Longer text gets its
    // own length plus one for the terminator.
    buf.resize(std::max<size_t>(buf.size() + 1, MAX_PATH), L'\0');
    ::PathRemoveFileSpecW(buf.data());
    start = buf.data();
    if (start.empty() || !::PathFileExistsW(start.c_str())) {
      wchar_t pf[MAX_PATH] = {};
      ::SHGetSpecialFolderPathW(nullptr, pf, CSIDL_PROGRAM_FILES, FALSE);
      start = pf;
    }
  }
  zin::DebugRecord(L"%s", start);

  std::wstring chosen = PickFolder(m_hWnd, start);
  // Cancelling leaves the edit as it was.
  if (chosen.empty()) return;

  std::wstring base;
  {
    LockedEngine e = ZINScriptEngine::Lock();
    base = e.GetGlobalText(kGlobalInstallBasePath);
  }
  zin::DebugRecord(L"CheckDir %s, %s", chosen, base);
  edit_path_->SetText(zin::ChosenInstallPath(chosen, base));
}

bool CDlgInstall::CheckPath(const std::wstring& path) {
  // A path without a drive letter gives -1 and is refused, so network paths such as
  // "\\server\share" do not pass; "C:\Zin" gives 2.
  if (::PathGetDriveNumberW(path.c_str()) == -1) return false;
  int rc = ::SHCreateDirectory(nullptr, path.c_str());
  // A folder that already exists counts as success. One created here stays on disk even if a later
  // check in OnInstallBtn ends the attempt.
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_EXISTS || rc == ERROR_ALREADY_EXISTS;
}

void CDlgInstall::OnInstallBtn(TNotifyUI&) {
  if (Busy() || !edit_path_ || !init_view_) return;
  // The folder in its normal form (no trailing separator) from here on, so
  // that what is installed, recorded and uninstalled is one path.
  std::wstring text = edit_path_->GetText(), path;
  std::string why;
  bool accepted = zin::AcceptInstallFolder(text, &path, &why);
  if (!accepted) ZIN_LOG("install folder \"{}\" refused: {}", zin::WideToUtf8(text), why);
  // CheckPath makes the folder: whether it was there is noted first.
  if (accepted) CInstallMgr::Instance().NoteInstallFolder(path);
  if (!accepted || !CheckPath(path)) {
    ShowBox(L"安装路径非法，请重新修改！", L"错误", MB_OK | MB_ICONWARNING);
    return;
  }
  std::wstring backup, need_text;
  {
    LockedEngine e = ZINScriptEngine::Lock();
    e.SetGlobalText(GlobalName(edit_path_->GetUserData()).c_str(), path);
    for (CControlUI* c : m_pm.FindSubControlsByClass(init_view_, L"OptionUI")) {
      auto* option = static_cast<COptionUI*>(c);
      e.SetGlobalBool(GlobalName(option->GetUserData()).c_str(), option->IsSelected());
    }
    backup = e.GetGlobalText(kGlobalBackupPath);
    need_text = e.GetGlobalText(kGlobalNeedDiskSpace);
  }
  if (!backup.empty()) {
    zin::DebugRecord(L"backpath = %s", backup);
    // The same normal form as the install folder ("D:/B/./x/" is D:\B\x), and
    // never a drive root or system folder.
    std::wstring normal;
    std::string backup_why;
    bool backup_ok = zin::AcceptInstallFolder(backup, &normal, &backup_why);
    if (!backup_ok) ZIN_LOG("backup folder \"{}\" refused: {}", zin::WideToUtf8(backup), backup_why);
    if (!backup_ok || !CheckPath(normal)) {
      ShowBox(L"备份路径非法，请重新修改！", L"错误", MB_OK | MB_ICONWARNING);
      return;
    }
    if (normal != backup) {
      ZIN_LOG("backup folder \"{}\" used as \"{}\"", zin::WideToUtf8(backup), zin::WideToUtf8(normal));
      LockedEngine e = ZINScriptEngine::Lock();
      e.SetGlobalText(kGlobalBackupPath, normal);
    }
  }
  uint64_t need = 0;
  if (!zin::EnoughFreeSpace(path, need_text, &need)) {
    ShowBox(zin::FreeSpaceMessage(need).c_str(), L"提示", MB_OK | MB_ICONINFORMATION);
    return;
  }

  {
    EventScope scope(*this);
    CInstallMgr::Instance().BeforeInstall();
  }
  StartInstallRun();

  auto stat = zin::VYStatModuleSingleton::Instance();
  stat->ReportEvent(check_desktop_launch_ && check_desktop_launch_->IsSelected() ? 25103 : 25104);
  stat->ReportEvent(check_auto_startup_ && check_auto_startup_->IsSelected() ? 25105 : 25106);
}

void CDlgInstall::OnStartBtn(TNotifyUI&) {
  if (!Busy()) StartApplication();
}

// Does not test Busy itself, so a caller must do that first. A refused start still goes on to mark
// the run completed, fire AfterComplete and close the window.
void CDlgInstall::StartApplication() {
  std::wstring install_path, app_name, params;
  bool via_explorer = false;
  {
    LockedEngine e = ZINScriptEngine::Lock();
    install_path = e.GetGlobalText(kGlobalInstallPath);
    app_name = e.GetGlobalText(kGlobalMainAppName);
    params = e.GetGlobalText(kGlobalStartParameter);
    via_explorer = e.GetGlobalBool(kGlobalStartViaExplorer);
  }
  wchar_t expanded[MAX_PATH] = {};
  DWORD n = ::ExpandEnvironmentStringsW(install_path.c_str(), expanded, MAX_PATH);
  // A folder that does not expand within the buffer would leave "\" + name,
  // a program at the root of the current drive: nothing is started then.
  if (n == 0 || n > MAX_PATH || !expanded[0]) {
    ZIN_LOG("install folder \"{}\" does not expand within {} units: the application is not started",
            zin::WideToUtf8(install_path), MAX_PATH);
    zin::DebugRecord(L"start refused: %s\r\n", install_path);
  } else {
    std::wstring file = std::wstring(expanded) + L"\\" + app_name;
    if (via_explorer) {
      zin::DebugRecord(L"ProcessLauncherExplorerLevel~!\r\n");
      zin::LaunchViaExplorer(file, params);
    } else {
      ::ShellExecuteW(nullptr, nullptr, file.c_str(), params.c_str(), nullptr, SW_SHOWNORMAL);
    }
  }
  // Set before the script event, so completion is on record whatever the event does.
  MarkRunCompleted();
  {
    EventScope scope(*this);
    CInstallMgr::Instance().AfterComplete();
  }
  // Posted after the scope has ended, so the window is enabled again and this call has returned by
  // the time the close is handled.
  PostMessage(WM_CLOSE, 1, 0);
}

LRESULT CDlgInstall::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  ::PostQuitMessage(0);
  // Leaves the message marked as unhandled so that the default processing of the destruction still
  // takes place.
  handled = FALSE;
  return 0;
}
