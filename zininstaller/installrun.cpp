// The install run of CDlgInstall: worker thread, progress and background
// timers, the done message and the completion.
#include "appglobals.h"
#include "cvybaselog.h"
#include "dlginstall.h"
#include "installmgr.h"
#include "installrules.h"
#include "winhandles.h"
#include "zinscriptengine.h"

using namespace skinui;

void CDlgInstall::StartInstallRun() {
  if (!tab_main_ || !install_view_ || !progress_ || !caption_row_) return;
  tab_main_->SelectItem(install_view_, true);
  caption_row_->SetVisible(false);

  DWORD size = 0;
  if (HRSRC res = ::FindResourceW(nullptr, kPayloadResource, kPayloadResourceType)) size = ::SizeofResource(nullptr, res);
  int app_id = 0;
  {
    LockedEngine e = ZINScriptEngine::Lock();
    e.SetGlobalNumber(kGlobalProgressElapse, zin::ProgressElapse(size));
    app_id = e.GetGlobalInt(kGlobalAppId);
  }

  // Nothing waits on the worker (its done message ends the run): the handle
  // only has to be closed.
  zin::UniqueHandle thread(::CreateThread(nullptr, 0, InstallWorker, m_hWnd, 0, nullptr));
  if (!thread) {
    // Nothing will ever post the done message: the window must stay closable.
    ZIN_LOG("install worker not started (error {}): nothing is installed", ::GetLastError());
    caption_row_->SetVisible(true);
    return;
  }
  run_active_ = true;
  worker_running_ = true;

  progress_->SetValue(0);
  progress_->SetTimer(TIMER_PROGRESS_STEP, 300);
  // The slides turn at the interval the skin gives (none: one picture).
  if (app_id == 163 && install_view_->GetTag() > 0)
    install_view_->SetTimer(TIMER_BACKGROUND_ROTATE, UINT(install_view_->GetTag()));
  install_view_->SetTag(0);
}

DWORD WINAPI CDlgInstall::InstallWorker(LPVOID window) {
  CInstallMgr::Instance().OnInstall();
  CInstallMgr::Instance().BeforeComplete();
  ::PostMessageW(static_cast<HWND>(window), WM_INSTALL_WORKER_DONE, 0, 0);
  return 0;
}

void CDlgInstall::OnTimer(TNotifyUI& msg) {
  if (!run_active_ || Busy()) return;
  if (msg.pSender && msg.pSender == install_view_ && msg.wParam == TIMER_BACKGROUND_ROTATE) {
    int index = zin::NextBackgroundIndex(install_view_->GetTag());
    install_view_->SetTag(index);
    install_view_->SetBkImage(zin::BackgroundImage(index));
    return;
  }
  if (msg.pSender && msg.pSender == progress_ && msg.wParam == TIMER_PROGRESS_STEP) {
    int value = zin::ProgressStep(progress_->GetValue(), progress_->GetMaxValue());
    progress_->SetValue(value);
    value = progress_->GetValue();
    if (label_progress_) label_progress_->SetText(zin::ProgressLabel(value));
    // An event on the worker holds the lock: skip this tick's write.
    if (auto e = ZINScriptEngine::TryLock()) e->SetGlobalNumber(kGlobalProgressPos, value);
    if (value >= progress_->GetMaxValue()) CompleteInstall();
  }
}

void CDlgInstall::CompleteInstall() {
  if (!tab_main_ || !btn_start_ || !caption_row_ || !install_view_ || !progress_) return;
  run_active_ = false;
  install_view_->KillTimer(TIMER_BACKGROUND_ROTATE);
  progress_->KillTimer(TIMER_PROGRESS_STEP);
  progress_->SetValue(progress_->GetMaxValue());
  if (label_progress_) label_progress_->SetText(zin::ProgressLabel(progress_->GetValue()));
  ::UpdateWindow(m_hWnd);
  m_pm.Paint();  // a layered window gets no WM_PAINT
  caption_row_->SetVisible(true);

  ::SendMessageW(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(g_listen_wnd)), WM_LISTENER_INSTALL_DONE, 0, 0);

  HWND front = ::GetForegroundWindow();
  DWORD front_thread = front ? ::GetWindowThreadProcessId(front, nullptr) : 0;
  DWORD self = ::GetCurrentThreadId();
  bool attached = front_thread && front_thread != self && ::AttachThreadInput(self, front_thread, TRUE);
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(m_hWnd);
  if (attached) ::AttachThreadInput(self, front_thread, FALSE);

  bool show_page = ZINScriptEngine::Lock().GetGlobalBool(kGlobalShowCompleteWindow);
  if (show_page)
    tab_main_->SelectItem(complete_view_, false);
  else
    StartApplication();
}

LRESULT CDlgInstall::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM, BOOL& handled) {
  handled = FALSE;
  if (msg == WM_INSTALL_WORKER_DONE) {
    worker_running_ = false;
    if (progress_) progress_->SetValue(progress_->GetMaxValue());
  } else if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE && (worker_running_ || Busy())) {
    // Alt+F4 or the system menu while files are being written or an event
    // runs from a handler: refused.
    handled = TRUE;
  } else if (msg == WM_CLOSE && (worker_running_ || Busy())) {
    // A close request from anywhere else is refused the same way: ending the
    // message loop would leave the worker writing a half-finished install.
    handled = TRUE;
  }
  return 0;
}
