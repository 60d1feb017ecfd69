// A small UI driver for tests:
//   uidriver.exe box TITLE [--timeout S] [--press BUTTON] [--out FILE]
//       waits for a dialog box (#32770) titled TITLE, writes its message text
//       (UTF-8) to FILE, presses BUTTON (OK CANCEL YES NO ABORT RETRY IGNORE or
//       a control id). Exit 0 when found, 1 on time-out.
//       --text SUBSTR   only a box whose message contains SUBSTR
//       --set ID=FILE   before pressing: control ID gets the UTF-8 text of FILE
//       --check ID      before pressing: ticks the check box ID (repeatable)
//   uidriver.exe wait CLASS [TITLE] [--timeout S]   exit 0 once such a window exists
//   uidriver.exe gone CLASS [TITLE] [--timeout S]   exit 0 once no such window exists
//   uidriver.exe close CLASS [TITLE]                posts WM_CLOSE to it
//   uidriver.exe text CLASS [TITLE] [--out FILE]    writes the window text
//   uidriver.exe mutex NAME                          exit 0 when a mutex of that name exists
// --from SUBSTR (box, wait, gone, close, text): only windows of a process whose
//   command line, or an ancestor's, holds SUBSTR; a test passes a unique part
//   of the command line it started, so windows of other tests never count.
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win32util.h"

namespace {

struct Options {
  std::wstring verb, a, b, press, out, text, from;
  std::vector<std::wstring> sets, checks;
  double timeout = 20;
};

bool ReadUtf8(const std::wstring& path, std::wstring* text) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return false;
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  int m = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  text->assign(m, L'\0');
  if (m > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &(*text)[0], m);
  return true;
}

void WriteUtf8(const std::wstring& path, const std::wstring& text) {
  if (path.empty()) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &s[0], n, nullptr, nullptr);
    fputs(s.c_str(), stdout);
    fputs("\n", stdout);
    return;
  }
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return;
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &s[0], n, nullptr, nullptr);
  fwrite(s.data(), 1, s.size(), f);
  fclose(f);
}

std::wstring WindowText(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring s(n + 1, L'\0');
  GetWindowTextW(h, &s[0], n + 1);
  s.resize(wcslen(s.c_str()));
  return s;
}

int ButtonId(const std::wstring& b) {
  if (b == L"OK") return IDOK;
  if (b == L"CANCEL") return IDCANCEL;
  if (b == L"YES") return IDYES;
  if (b == L"NO") return IDNO;
  if (b == L"ABORT") return IDABORT;
  if (b == L"RETRY") return IDRETRY;
  if (b == L"IGNORE") return IDIGNORE;
  return _wtoi(b.c_str());
}

// The command line of a process, read from its parameter block; empty when
// it cannot be read (gone, no access, or a 64-bit process seen from here).
std::wstring CommandLineOf(DWORD pid) {
  using QueryFn = LONG(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  static auto query = zin::GetProc<QueryFn>(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess");
  HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!p) return L"";
  std::wstring line;
  BOOL self64 = FALSE, target64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &self64);
  IsWow64Process(p, &target64);
  PROCESS_BASIC_INFORMATION pbi = {};
  PEB peb = {};
  RTL_USER_PROCESS_PARAMETERS params = {};
  if (query && self64 == target64 &&
      query(p, ProcessBasicInformation, &pbi, sizeof pbi, nullptr) == 0 && pbi.PebBaseAddress &&
      ReadProcessMemory(p, pbi.PebBaseAddress, &peb, sizeof peb, nullptr) &&
      ReadProcessMemory(p, peb.ProcessParameters, &params, sizeof params, nullptr) &&
      params.CommandLine.Length > 0 && params.CommandLine.Length < 65534) {
    line.assign(params.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (!ReadProcessMemory(p, params.CommandLine.Buffer, &line[0], params.CommandLine.Length, nullptr))
      line.clear();
  }
  CloseHandle(p);
  return line;
}

// True when the window's process, or one of its ancestors, was started with
// `from` in its command line.
bool StartedFrom(HWND h, const std::wstring& from) {
  if (from.empty()) return true;
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  std::vector<PROCESSENTRY32W> procs;
  PROCESSENTRY32W e = {sizeof e};
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e)) procs.push_back(e);
  CloseHandle(snap);
  // Bounded: a parent id may have been reused by a younger process.
  for (int depth = 0; pid != 0 && depth < 32; ++depth) {
    if (CommandLineOf(pid).find(from) != std::wstring::npos) return true;
    DWORD parent = 0;
    for (const PROCESSENTRY32W& p : procs)
      if (p.th32ProcessID == pid) parent = p.th32ParentProcessID;
    if (parent == pid) break;
    pid = parent;
  }
  return false;
}

HWND Find(const Options& o) {
  const wchar_t* title = o.b.empty() ? nullptr : o.b.c_str();
  for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, o.a.c_str(), title)) != nullptr;)
    if (StartedFrom(h, o.from)) return h;
  return nullptr;
}

template <class Pred>
bool WaitFor(double seconds, Pred pred) {
  DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  for (;;) {
    if (pred()) return true;
    if (static_cast<LONG>(GetTickCount() - end) > 0) return false;
    Sleep(50);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options o;
  int pos = 0;
  for (int i = 1; i < argc; ++i) {
    std::wstring s = argv[i];
    if (s == L"--timeout" && i + 1 < argc) o.timeout = _wtof(argv[++i]);
    else if (s == L"--press" && i + 1 < argc) o.press = argv[++i];
    else if (s == L"--out" && i + 1 < argc) o.out = argv[++i];
    else if (s == L"--text" && i + 1 < argc) o.text = argv[++i];
    else if (s == L"--from" && i + 1 < argc) o.from = argv[++i];
    else if (s == L"--set" && i + 1 < argc) o.sets.push_back(argv[++i]);
    else if (s == L"--check" && i + 1 < argc) o.checks.push_back(argv[++i]);
    else if (pos == 0) { o.verb = s; ++pos; }
    else if (pos == 1) { o.a = s; ++pos; }
    else if (pos == 2) { o.b = s; ++pos; }
  }
  if (o.verb == L"box") {
    HWND box = nullptr;
    // The first visible box of that title (and message text, with --text).
    auto find_box = [&] {
      for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, L"#32770", o.a.c_str())) != nullptr;) {
        if (!StartedFrom(h, o.from)) continue;
        if (o.text.empty()) return h;
        HWND t = GetDlgItem(h, 0xFFFF);
        if (IsWindowVisible(h) && t && WindowText(t).find(o.text) != std::wstring::npos) return h;
      }
      return static_cast<HWND>(nullptr);
    };
    if (!WaitFor(o.timeout, [&] { return (box = find_box()) != nullptr; })) return 1;
    // A box shows once its controls and texts are set up.
    WaitFor(o.timeout, [&] { return IsWindowVisible(box) != FALSE; });
    Sleep(100);
    HWND text = GetDlgItem(box, 0xFFFF);
    WriteUtf8(o.out, text ? WindowText(text) : L"");
    for (const std::wstring& set : o.sets) {
      size_t eq = set.find(L'=');
      std::wstring value;
      HWND c = eq == std::wstring::npos ? nullptr : GetDlgItem(box, _wtoi(set.substr(0, eq).c_str()));
      if (!c || !ReadUtf8(set.substr(eq + 1), &value)) return 4;
      SendMessageW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    }
    for (const std::wstring& id : o.checks) {
      HWND c = GetDlgItem(box, _wtoi(id.c_str()));
      if (!c) return 4;
      SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0);
    }
    if (!o.press.empty()) {
      HWND btn = GetDlgItem(box, ButtonId(o.press));
      if (!btn) return 4;
      SendMessageW(btn, BM_CLICK, 0, 0);
    }
    return 0;
  }
  if (o.verb == L"wait") return WaitFor(o.timeout, [&] { return Find(o) != nullptr; }) ? 0 : 1;
  if (o.verb == L"gone") return WaitFor(o.timeout, [&] { return Find(o) == nullptr; }) ? 0 : 1;
  if (o.verb == L"close") {
    HWND h = Find(o);
    if (!h) return 1;
    PostMessageW(h, WM_CLOSE, 0, 0);
    return 0;
  }
  if (o.verb == L"text") {
    HWND h = Find(o);
    if (!h) return 1;
    WriteUtf8(o.out, WindowText(h));
    return 0;
  }
  if (o.verb == L"mutex") {
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, o.a.c_str());
    if (!m) return 1;
    CloseHandle(m);
    return 0;
  }
  fwprintf(stderr, L"uidriver: unknown verb\n");
  return 2;
}
