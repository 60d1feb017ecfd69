// Answers every dialog box on the desktop until STOPFILE exists or SECONDS pass:
//   boxanswer.exe STOPFILE SECONDS [COUNTFILE]
// Presses the first button a box has of Ignore, Cancel, No, OK, Continue (never
// Abort, which ends a deleting script); a box with none of them gets WM_CLOSE.
// COUNTFILE receives the number of boxes answered.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

int g_answered = 0;
std::set<HWND> g_seen;

BOOL CALLBACK Visit(HWND w, LPARAM) {
  wchar_t cls[32] = {};
  GetClassNameW(w, cls, 32);
  if (lstrcmpW(cls, L"#32770") != 0) return TRUE;
  const int order[] = {IDIGNORE, IDCANCEL, IDNO, IDOK, IDCONTINUE};
  for (int id : order) {
    HWND b = GetDlgItem(w, id);
    if (b && IsWindowEnabled(b)) {
      DWORD_PTR r;
      SendMessageTimeoutW(b, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &r);
      if (g_seen.insert(w).second) ++g_answered;
      return TRUE;
    }
  }
  PostMessageW(w, WM_CLOSE, 0, 0);
  if (g_seen.insert(w).second) ++g_answered;
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const ULONGLONG limit = static_cast<ULONGLONG>(_wtoi(argv[2])) * 1000;
  const ULONGLONG start = GetTickCount64();
  while (GetTickCount64() - start < limit &&
         GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES) {
    EnumWindows(Visit, 0);
    Sleep(30);
  }
  if (argc > 3) {
    if (FILE* f = _wfopen(argv[3], L"w")) {
      fprintf(f, "%d\n", g_answered);
      fclose(f);
    }
  }
  return 0;
}
