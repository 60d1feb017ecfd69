// skindemo PACKAGE LOG: a window of the skin package's layout that records its
// notifications, one per line, in LOG; its handle goes to LOG.hwnd.
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "strconv.h"
#include "uilib.h"

using namespace skinui;

namespace {
std::wstring g_log;

// The file is opened and closed for each line, so a line is on disk before the next notification
// is handled. Binary mode keeps the bare \n, and append mode keeps what earlier runs wrote.
void Log(const std::wstring& line) {
  FILE* f = _wfopen(g_log.c_str(), L"ab");
  if (!f) return;
  std::string s = zin::WideToUtf8(line) + "\n";
  fwrite(s.data(), 1, s.size(), f);
  fclose(f);
}

class CDemoWnd : public WindowImplBase {
 public:
  SKINUI_DECLARE_NOTIFY_MAP()
 protected:
  LPCWSTR GetWindowClassName() const override { return L"SkinDemo"; }
  std::wstring GetSkinFile() override { return L"Layout/Layout.xml"; }
  void InitWindow() override {
    ticks_ = 0;
    if (CControlUI* p = FindControl(L"ProgressInstall")) p->SetTimer(1990, 150);
  }
  void OnSelect(TNotifyUI& msg) {
    auto* o = static_cast<COptionUI*>(msg.pSender);
    Log(L"selectchanged " + o->GetName() + L" " + (o->IsSelected() ? L"1" : L"0"));
    // The licence box gates the install button: selecting it enables the button and clearing it
    // disables it again. A layout without BtnInstall is tolerated.
    if (o->GetName() == L"CheckLicence")
      if (CControlUI* b = FindControl(L"BtnInstall")) b->SetEnabled(o->IsSelected());
  }
  // The click is logged before it takes effect, so even the one that closes the window leaves its
  // line. Buttons other than BtnClose go on to the inherited OnClick.
  void OnAnyClick(TNotifyUI& msg) {
    Log(L"click " + msg.pSender->GetName());
    if (msg.pSender->GetName() == L"BtnClose") Close(1);
    else OnClick(msg);
  }
  void OnTimer(TNotifyUI& msg) {
    Log(L"timer " + msg.pSender->GetName() + L" " + std::to_wstring(msg.wParam));
    // The third tick kills the timer that sent it, so a run with one timer logs three timer lines
    // and then the stop line.
    if (++ticks_ == 3) {
      msg.pSender->KillTimer(UINT(msg.wParam));
      Log(L"timer stopped");
    }
  }
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) override {
    ::PostQuitMessage(0);
    handled = FALSE;
    return 0;
  }
  int ticks_ = 0;
};

SKINUI_BEGIN_NOTIFY_MAP(CDemoWnd)
SKINUI_NOTIFY(L"selectchanged", L"", OnSelect)
SKINUI_NOTIFY(L"click", L"", OnAnyClick)
SKINUI_NOTIFY(L"timer", L"", OnTimer)
SKINUI_END_NOTIFY_MAP()

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argc < 3) return 2;
  // Log opens this path, so it has to be set before the window is created and notifications begin.
  g_log = argv[2];
  ::OleInitialize(nullptr);
  FILE* f = _wfopen(argv[1], L"rb");
  if (!f) return 2;
  // The buffer is a local of wWinMain and outlives the message loop and Term, so the bytes handed
  // to SetResourceZip stay valid while the window runs.
  std::vector<uint8_t> zip;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) zip.insert(zip.end(), buf, buf + n);
  fclose(f);
  CPaintManagerUI::SetInstance(inst);
  if (!CPaintManagerUI::SetResourceZip(zip.data(), unsigned(zip.size()), L"")) return 2;
  CDemoWnd wnd;
  if (!wnd.Create(nullptr, L"SkinDemo", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0))
    return 3;
  wnd.CenterWindow();
  wnd.ShowWindow(true);
  RECT r;
  ::GetWindowRect(wnd.GetHWND(), &r);
  // Written only after the window is centred and shown, so the rectangle is its position at that
  // point. The fields are handle, left, top, width and height.
  FILE* h = _wfopen((g_log + L".hwnd").c_str(), L"wb");
  if (h) {
    fprintf(h, "%lu %ld %ld %ld %ld\n", (unsigned long)(ULONG_PTR)wnd.GetHWND(), r.left, r.top,
            r.right - r.left, r.bottom - r.top);
    fclose(h);
  }
  CPaintManagerUI::MessageLoop();
  CPaintManagerUI::Term();
  ::OleUninitialize();
  return 0;
}
