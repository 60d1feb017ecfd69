#include "shellexec.h"

#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "strconv.h"
#include "win32util.h"
#include "winhandles.h"

namespace zin {

UINT ExecWithApplication(const std::wstring& application, const std::string& ansi_line, UINT show) {
  // The same text WinExec would hand on after its ANSI conversion.
  std::wstring line = AnsiToWide(ansi_line);
  std::vector<wchar_t> buf(line.begin(), line.end());
  buf.push_back(L'\0');
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessW(application.c_str(), buf.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &si, &pi)) {
    DWORD err = ::GetLastError();
    return err < 32 ? static_cast<UINT>(err) : ERROR_BAD_FORMAT;
  }
  // Nothing waits for the program: both handles only have to be closed.
  UniqueHandle thread(pi.hThread), process(pi.hProcess);
  return 33;
}

namespace {

// A BSTR (or a VARIANT holding one) freed when it goes.
struct OwnedVariant {
  VARIANT v;
  OwnedVariant() { ::VariantInit(&v); }
  explicit OwnedVariant(const std::wstring& text) : OwnedVariant() {
    v.vt = VT_BSTR;
    v.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  ~OwnedVariant() { ::VariantClear(&v); }
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;
};

}  // namespace

bool ShellDispatchExecute(const std::wstring& program, const std::wstring& parameters) {
  // An apartment of its own when the thread has none; a thread already in
  // the multithreaded one uses that.
  UniqueInit com(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), ::CoUninitialize);
  if (FAILED(com.result()) && com.result() != RPC_E_CHANGED_MODE) return false;
  // The desktop's window of the running shell, its view, and the view's
  // Shell.Application object, which runs in the shell's process.
  com_ptr<IShellWindows> windows;
  if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                windows.put_void())))
    return false;
  OwnedVariant desktop, empty;
  desktop.v.vt = VT_I4;
  desktop.v.lVal = CSIDL_DESKTOP;
  long hwnd = 0;
  com_ptr<IDispatch> found;
  if (windows->FindWindowSW(&desktop.v, &empty.v, SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH, found.put()) != S_OK ||
      !found)
    return false;
  com_ptr<IServiceProvider> services = found.query<IServiceProvider>();
  com_ptr<IShellBrowser> browser;
  if (!services || FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void())))
    return false;
  com_ptr<IShellView> view;
  if (FAILED(browser->QueryActiveShellView(view.put())) || !view) return false;
  com_ptr<IDispatch> background;
  if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void()))) return false;
  com_ptr<IShellFolderViewDual> folder_view = background.query<IShellFolderViewDual>();
  com_ptr<IDispatch> application;
  if (!folder_view || FAILED(folder_view->get_Application(application.put())) || !application) return false;
  com_ptr<IShellDispatch2> shell = application.query<IShellDispatch2>();
  if (!shell) return false;
  // In the program's folder (the shell's own would be the system folder).
  OwnedVariant file(program), args(parameters), folder(ProgramFolder(program)), none;
  return SUCCEEDED(shell->ShellExecute(file.v.bstrVal, args.v, folder.v, none.v, none.v));
}

UINT LaunchViaExplorer(const std::wstring& program, const std::wstring& parameters) {
  // explorer.exe starts the program it is given without the parameters:
  // with parameters the running shell starts it itself, when there is one.
  if (!parameters.empty() && ShellDispatchExecute(program, parameters)) return 33;
  std::wstring line = L"explorer.exe \"" + program + L"\" \"" + parameters + L"\"";
  // explorer.exe from the Windows folder, never from the search path.
  std::wstring windir = WindowsFolder();
  if (windir.empty()) return ERROR_PATH_NOT_FOUND;
  std::wstring explorer = windir + L"\\explorer.exe";
  return ExecWithApplication(explorer, WideToAnsi(line), SW_SHOWNORMAL);
}

std::wstring SystemProgramPath(const std::wstring& file) {
  if (file.empty() || file.find_first_of(L"\\/:") != std::wstring::npos) return file;
  std::wstring sysdir = SystemFolder();
  if (sysdir.empty()) return file;
  wchar_t found[MAX_PATH] = {};
  DWORD len = ::SearchPathW(sysdir.c_str(), file.c_str(), L".exe", MAX_PATH, found, nullptr);
  if (len == 0 || len >= MAX_PATH) return file;
  return found;
}

std::wstring ProgramFolder(const std::wstring& program) {
  wchar_t folder[MAX_PATH] = {};
  lstrcpynW(folder, program.c_str(), MAX_PATH);
  ::PathRemoveFileSpecW(folder);
  return folder;
}

bool ShellExecuteHidden(const wchar_t* verb, const std::wstring& file, const std::wstring& parameters,
                        const wchar_t* folder, bool wait) {
  SHELLEXECUTEINFOW sei = {};
  sei.cbSize = sizeof(sei);
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = verb;
  sei.lpFile = file.c_str();
  sei.lpParameters = parameters.c_str();
  sei.lpDirectory = folder;
  sei.nShow = SW_HIDE;
  bool ok = ::ShellExecuteExW(&sei) != FALSE;
  UniqueHandle process(sei.hProcess);
  if (wait && process) ::WaitForSingleObject(process.get(), INFINITE);
  return ok;
}

bool ShellExecuteShown(const std::wstring& verb, const std::wstring& file,
                       const std::wstring& parameters, const std::wstring& folder) {
  HINSTANCE r = ::ShellExecuteW(nullptr, verb.c_str(), file.c_str(), parameters.c_str(),
                                folder.c_str(), SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(r) > 32;
}

void PostToWindowOfClass(const std::wstring& window_class, UINT msg, WPARAM wp, LPARAM lp) {
  if (HWND wnd = ::FindWindowW(window_class.c_str(), nullptr)) ::PostMessageW(wnd, msg, wp, lp);
}

}  // namespace zin
