/*
 * Runs the uninstall behind a skinned window whose confirmation, progress, feedback and done pages
 * are items of one tab control. The window thread alone touches the controls; the uninstall runs
 * on a single worker thread that reaches the window through posted messages. When the run wants
 * feedback, the worker posts a request and sleeps on an event until the user has answered, closed
 * or skipped the page. Fields shared by the two threads are written before the post, the signal or
 * the thread's start, and read after it. LoadUninstallSkin comes first, because it gives the
 * toolkit the package the window's layout is read from.
 */
#include "uninstwindow.h"

#include <windows.h>

#include <list>
#include <memory>

#include "cvybaselog.h"
#include "strconv.h"
#include "uilib.h"
#include "uitexts.h"
#include "win32util.h"
#include "winhandles.h"

using namespace skinui;

namespace {

constexpr wchar_t kLayout[] = L"Layout/Uninstall.xml";
constexpr wchar_t kClass[] = L"ZinUninstall";
constexpr WORD kSkinId = 249;
constexpr wchar_t kSkinType[] = L"ZIP";
constexpr UINT kMsgAskFeedback = WM_APP + 21;
constexpr UINT kMsgDone = WM_APP + 22;
constexpr UINT kTimerProgress = 2101;
// OnSend looks for CheckReason1 up to this number; further boxes in a layout would not be read.
constexpr int kReasonCount = 4;

// The five layout scales, as the installer's window snaps them.
int SnapDpi(int dpi) {
  // A value below 96 passes through unchanged; others go down to the nearest step: 150 gives 144,
  // 110 gives 96, 300 gives 192.
  if (dpi < 96) return dpi;
  for (int step : {192, 168, 144, 120})
    if (dpi >= step) return step;
  return 96;
}

class UninstallWindow : public WindowImplBase {
 public:
  // The code starts as the cancelled one, so closing before the confirmation needs no extra
  // handling.
  explicit UninstallWindow(const UninstallWindowRun& run) : run_(run), code_(run.cancelled_code) {
    // Auto-reset and initially unsignalled: one SetEvent releases one wait, and a second question
    // blocks again instead of taking the first answer.
    answered_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  }
  ~UninstallWindow() override {
    // The worker ends before the window's state does (the loop ends only once it is done).
    if (worker_) ::WaitForSingleObject(worker_.get(), INFINITE);
  }
  int code() const { return code_; }
  // Without the event the worker could not wait for an answer, so RunUninstallWindow checks this
  // before it creates the window.
  bool ready() const { return bool(answered_); }

 protected:
  LPCWSTR GetWindowClassName() const override { return kClass; }
  std::wstring GetSkinFile() override { return kLayout; }
  void InitWindow() override;
  LPCWSTR QueryControlText(LPCWSTR text, LPCWSTR type) override;
  LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

  SKINUI_DECLARE_NOTIFY_MAP()
  void OnUninstall(TNotifyUI& msg);
  void OnCancel(TNotifyUI& msg);
  void OnSend(TNotifyUI& msg);
  void OnSkip(TNotifyUI& msg);
  void OnDone(TNotifyUI& msg);
  void OnTimer(TNotifyUI& msg);

 private:
  template <class T>
  T* Lookup(const wchar_t* name) { return dynamic_cast<T*>(m_pm.FindControl(name)); }
  void ShowPage(const wchar_t* name);
  void Answer(bool send);
  static DWORD WINAPI Worker(LPVOID self);
  bool AskFeedback(Feedback* out);  // worker thread

  UninstallWindowRun run_;
  // Filled in before the worker starts and left alone afterwards, since the worker passes it on by
  // reference.
  UninstallChoices choices_;
  // -1 marks a worker that never started, which RunUninstallWindow reports as false; an uninstall
  // has to return other codes.
  int code_;
  bool running_ = false;   // from the confirmation to the done page
  bool asking_ = false;    // the feedback page waits for an answer
  bool send_ = false;      // the answer
  Feedback feedback_;
  std::wstring kept_;
  zin::UniqueHandle answered_;
  zin::UniqueHandle worker_;
  // A list, because adding to it does not move earlier strings: the pointers handed out stay valid
  // for the window's life.
  std::list<std::wstring> texts_;  // what QueryControlText handed out
};

SKINUI_BEGIN_NOTIFY_MAP(UninstallWindow)
SKINUI_NOTIFY(L"click", L"BtnUninstall", OnUninstall)
SKINUI_NOTIFY(L"click", L"BtnCancel", OnCancel)
SKINUI_NOTIFY(L"click", L"BtnClose", OnCancel)
SKINUI_NOTIFY(L"click", L"BtnSend", OnSend)
SKINUI_NOTIFY(L"click", L"BtnSkip", OnSkip)
SKINUI_NOTIFY(L"click", L"BtnDone", OnDone)
SKINUI_NOTIFY(L"timer", L"", OnTimer)
SKINUI_END_NOTIFY_MAP()

void UninstallWindow::InitWindow() {
  SetIcon(1);
  std::wstring title = zin::UiText("uninstall.window.title", L"{product} 卸载", {{"product", run_.product}});
  ::SetWindowTextW(m_hWnd, title.c_str());
  CPaintManagerUI::SetAllDPI(SnapDpi(GetMonitorDpi(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY))));
  ShowPage(L"VertConfirmView");
  CenterWindow();
}

// Null means the text is no reference, and the builder then keeps it as the layout wrote it.
LPCWSTR UninstallWindow::QueryControlText(LPCWSTR text, LPCWSTR) {
  std::wstring resolved;
  if (!text || !zin::ResolveTextReference(text, {{"product", run_.product}}, &resolved)) return nullptr;
  texts_.push_back(std::move(resolved));
  return texts_.back().c_str();
}

// Callers set running_ first, because the close button's visibility is taken from it here. A skin
// lacking the tab or the page stays on its current page.
void UninstallWindow::ShowPage(const wchar_t* name) {
  auto* tab = Lookup<CTabLayoutUI>(L"TabMain");
  CControlUI* page = m_pm.FindControl(name);
  if (tab && page) tab->SelectItem(page, false);
  // The close button only where closing means something: before and after the run.
  if (CControlUI* close = m_pm.FindControl(L"BtnClose")) close->SetVisible(!running_);
}

void UninstallWindow::OnUninstall(TNotifyUI&) {
  if (running_) return;
  auto* clear = Lookup<COptionUI>(L"CheckClearData");
  // A layout without this box keeps the user's data.
  choices_.clear_user_data = clear && clear->IsSelected();
  running_ = true;
  ShowPage(L"VertProgressView");
  if (auto* bar = Lookup<CProgressUI>(L"ProgressUninstall")) {
    // The bar follows time, not work: from 2 it gains 2 every 300 ms, so it reaches 96 after 47
    // ticks, about 14 seconds, and waits there for kMsgDone.
    bar->SetValue(2);
    m_pm.SetTimer(bar, kTimerProgress, 300);
  }
  worker_.reset(::CreateThread(nullptr, 0, &UninstallWindow::Worker, this, 0, nullptr));
  if (!worker_) {
    // Nothing was removed: the run ends as not removed.
    ZIN_LOG("the uninstall thread could not be started (error {})", ::GetLastError());
    // Cleared before Close, as OnClose swallows a close while a run is on.
    running_ = false;
    code_ = -1;
    Close(0);
  }
}

// Serves the cancel and the close button. After a run code_ already holds the result, so closing
// from the done page does not turn it into a cancellation.
void UninstallWindow::OnCancel(TNotifyUI&) {
  if (running_) return;
  Close(0);
}

void UninstallWindow::OnDone(TNotifyUI&) {
  if (!running_) Close(0);
}

void UninstallWindow::OnTimer(TNotifyUI& msg) {
  if (msg.wParam != kTimerProgress) return;
  auto* bar = Lookup<CProgressUI>(L"ProgressUninstall");
  if (bar && bar->GetValue() < 96) bar->SetValue(bar->GetValue() + 2);
}

void UninstallWindow::OnSend(TNotifyUI&) {
  if (!asking_) return;
  feedback_ = Feedback();
  for (int i = 0; i < kReasonCount; ++i) {
    // Ids count from 1: ticking the first and third boxes gives "1,3".
    std::wstring name = L"CheckReason" + std::to_wstring(i + 1);
    auto* box = Lookup<COptionUI>(name.c_str());
    if (box && box->IsSelected()) {
      if (!feedback_.reasons.empty()) feedback_.reasons += L",";
      feedback_.reasons += std::to_wstring(i + 1);
    }
  }
  if (auto* e = Lookup<CRichEditUI>(L"EditSuggestion")) feedback_.suggestion = e->GetText();
  if (auto* e = Lookup<CRichEditUI>(L"EditContact")) feedback_.contact = e->GetText();
  // A form with nothing ticked and nothing typed counts as skipped.
  Answer(!(feedback_.reasons.empty() && feedback_.suggestion.empty() && feedback_.contact.empty()));
}

void UninstallWindow::OnSkip(TNotifyUI&) {
  if (asking_) Answer(false);
}

// The answer is stored before the event is set, because the worker reads send_ and feedback_ as
// soon as it wakes. Clearing asking_ makes a second click do nothing; a second signal would stay
// pending and answer a later question at once.
void UninstallWindow::Answer(bool send) {
  asking_ = false;
  send_ = send;
  ShowPage(L"VertProgressView");
  ::SetEvent(answered_.get());
}

// Called by the uninstall on its own thread. The wait has no time limit, so each way out of the
// feedback page has to go through Answer. On a skip *out is left untouched.
bool UninstallWindow::AskFeedback(Feedback* out) {
  PostMessage(kMsgAskFeedback);
  ::WaitForSingleObject(answered_.get(), INFINITE);
  if (send_) *out = feedback_;
  return send_;
}

DWORD WINAPI UninstallWindow::Worker(LPVOID p) {
  auto* self = static_cast<UninstallWindow*>(p);
  std::function<bool(Feedback*)> ask;
  // Without feedback ask stays empty, so the uninstall must test it before calling: an empty
  // std::function throws.
  if (self->run_.feedback_wanted) ask = [self](Feedback* f) { return self->AskFeedback(f); };
  std::wstring kept;
  int code = self->run_.uninstall(self->choices_, ask, &kept);
  // Stored before the post, as the kMsgDone handler reads it to fill the done page.
  self->kept_ = kept;
  self->PostMessage(kMsgDone, static_cast<WPARAM>(code));
  return 0;
}

LRESULT UninstallWindow::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM, BOOL& handled) {
  if (msg == kMsgAskFeedback) {
    handled = TRUE;
    asking_ = true;
    ShowPage(L"VertFeedbackView");
    return 0;
  }
  if (msg == kMsgDone) {
    handled = TRUE;
    code_ = static_cast<int>(wParam);
    // Must precede ShowPage below, so that the close button comes back; OnDone also ignores clicks
    // until then.
    running_ = false;
    if (auto* bar = Lookup<CProgressUI>(L"ProgressUninstall")) {
      m_pm.KillTimer(bar, kTimerProgress);
      bar->SetValue(100);
    }
    // Zero alone counts as success; other codes show the failure text.
    const bool removed = code_ == 0;
    std::wstring text = removed ? zin::UiText("uninstall.done.text", L"{product} 已成功从您的电脑中卸载。",
                                              {{"product", run_.product}})
                                : zin::UiText("uninstall.failed.text", L"{product} 未能完全卸载，请重启电脑后再试。",
                                              {{"product", run_.product}});
    if (auto* label = Lookup<CLabelUI>(L"LabelDone")) label->SetText(text);
    // Why the install folder stays, when it does.
    if (auto* label = Lookup<CLabelUI>(L"LabelDoneKept")) {
      label->SetText(zin::UiText("uninstall.kept_folder.text",
                                 L"文件夹 {path} 中有不是本产品安装的文件，已保留该文件夹及这些文件。",
                                 {{"path", kept_}}));
      label->SetVisible(!kept_.empty());
    }
    ShowPage(L"VertDoneView");
    return 0;
  }
  handled = FALSE;
  return 0;
}

LRESULT UninstallWindow::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
  // Alt+F4 and the system menu do not end a run that is removing files; on
  // the feedback page they skip it.
  if (asking_) Answer(false);
  // Handled means the close goes no further. On the feedback page running_ is still set, so Alt+F4
  // there answers "skip" and the window returns to the progress page.
  handled = running_ ? TRUE : FALSE;
  return 0;
}

// The quit message is what ends MessageLoop in RunUninstallWindow.
LRESULT UninstallWindow::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  ::PostQuitMessage(0);
  handled = FALSE;
  return 0;
}

}  // namespace

bool LoadUninstallSkin() {
  zin::ResourceBytes skin = zin::LoadResourceBytes(nullptr, MAKEINTRESOURCEW(kSkinId), kSkinType);
  if (!skin.data || skin.size == 0) return false;
  CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
  if (!CPaintManagerUI::SetResourceZip(skin.data, static_cast<unsigned>(skin.size), L"")) return false;
  if (!CPaintManagerUI::ResourceExists(kLayout)) return false;
  // A layout that does not build would end the process in the window's
  // creation: it is tried off-screen first.
  CPaintManagerUI pm;
  pm.InitOffscreen();
  CDialogBuilder builder;
  // No callback and no text query: the trial only has to show that the tree can be built.
  CControlUI* root = builder.Create(kLayout, nullptr, &pm);
  if (!root) {
    ZIN_LOG("the uninstaller's layout cannot be built: {}", zin::WideToUtf8(builder.GetError()));
    return false;
  }
  pm.AttachDialog(root);
  return true;
}

// The inner block fixes the teardown order: the window goes first, waiting for its worker, then
// COM, and only then the toolkit's Term. If the window cannot be created, *code keeps the caller's
// value.
bool RunUninstallWindow(const UninstallWindowRun& run, int* code) {
  bool shown = false;
  {
    // COM on the window's thread: the accessibility tree is handed out through it.
    auto com = zin::InitCom();
    UninstallWindow wnd(run);
    if (wnd.ready() && wnd.Create(nullptr, L"", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_MINIMIZEBOX | WS_SYSMENU,
                                  WS_EX_APPWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT)) {
      wnd.ShowWindow(true, true);
      CPaintManagerUI::MessageLoop();
      shown = wnd.code() != -1;
      *code = wnd.code();
    } else {
      ZIN_LOG("the uninstaller's window could not be created (error {})", ::GetLastError());
    }
  }
  CPaintManagerUI::Term();
  return shown;
}
