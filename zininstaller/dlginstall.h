// CDlgInstall: the installer window (first page, progress page, completion page).
#pragma once
#include <windows.h>

#include <list>
#include <string>

#include "contract.h"
#include "uilib.h"

class CDlgInstall : public skinui::WindowImplBase {
 public:
  CDlgInstall() = default;

  static constexpr UINT TIMER_BACKGROUND_ROTATE = 1989;
  static constexpr UINT TIMER_PROGRESS_STEP = 1990;

 protected:
  LPCWSTR GetWindowClassName() const override { return kWindowClass; }
  std::wstring GetSkinFile() override { return kSkinLayout; }
  void InitWindow() override;
  LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  // The skin's "%{key}" texts, in the run's language.
  LPCWSTR QueryControlText(LPCWSTR text, LPCWSTR type) override;

  SKINUI_DECLARE_NOTIFY_MAP()
  void OnCloseBtn(skinui::TNotifyUI& msg);
  void OnLicenceLink(skinui::TNotifyUI& msg);
  void OnInstallBtn(skinui::TNotifyUI& msg);
  void OnSelectPath(skinui::TNotifyUI& msg);
  void OnStartBtn(skinui::TNotifyUI& msg);
  void OnLicenceCheck(skinui::TNotifyUI& msg);
  void OnTimer(skinui::TNotifyUI& msg);

 private:
  template <class T>
  T* Lookup(const wchar_t* name, skinui::CControlUI* parent = nullptr);
  // Exists or can be created with its parents (creates it).
  static bool CheckPath(const std::wstring& path);
  // Held while a handler runs a script event (see dlginstall.cpp).
  class EventScope;
  bool Busy() const { return in_event_; }
  void ShowBox(const wchar_t* text, const wchar_t* title, UINT type);
  void StartApplication();
  // The install run.
  void StartInstallRun();
  void CompleteInstall();
  static DWORD WINAPI InstallWorker(LPVOID window);

  skinui::CTabLayoutUI* tab_main_ = nullptr;
  skinui::CVerticalLayoutUI* init_view_ = nullptr;
  skinui::CVerticalLayoutUI* install_view_ = nullptr;
  skinui::CVerticalLayoutUI* complete_view_ = nullptr;
  skinui::CVerticalLayoutUI* update_view_ = nullptr;
  skinui::CVerticalLayoutUI* info_tip_view_ = nullptr;
  skinui::CHorizontalLayoutUI* caption_row_ = nullptr;
  skinui::CButtonUI* btn_install_ = nullptr;
  skinui::CRichEditUI* edit_path_ = nullptr;
  skinui::COptionUI* check_licence_ = nullptr;
  skinui::COptionUI* check_desktop_launch_ = nullptr;
  skinui::COptionUI* check_auto_startup_ = nullptr;
  skinui::COptionUI* install_search_server_ = nullptr;
  skinui::CLabelUI* label_tavrin_ = nullptr;
  skinui::CProgressUI* progress_ = nullptr;
  skinui::CLabelUI* label_progress_ = nullptr;
  skinui::CButtonUI* btn_start_ = nullptr;
  skinui::CLabelUI* complete_label_ = nullptr;

  std::list<std::wstring> skin_texts_;  // what QueryControlText handed out

  bool run_active_ = false;      // from the start of the run to its completion
  bool worker_running_ = false;  // until the done message: Alt+F4 and the system menu do not close
  bool in_event_ = false;        // a handler's script event runs (its boxes pump our messages)
};
