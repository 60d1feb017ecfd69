// Host API group: files and folders.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>

#include "cvybaselog.h"
#include "hostapi.h"
#include "hostargs.h"
#include "hostrecords.h"
#include "installtx.h"
#include "wellknownfolders.h"
#include "portable/deleteguard.h"
#include "reparsepath.h"
#include "shellfileop.h"
#include "strconv.h"
#include "systemnames.h"
#include "unattended.h"
#include "zinscriptengine.h"

namespace {

using zin::DebugRecord;
using zin::host::BoolResult;
using zin::host::FailResult;
using zin::host::NilResult;
using zin::host::PathArg;
using zin::host::RefusedDestination;
using zin::host::RefusedThroughLink;
using zin::host::TextArg;
using zin::host::TextResult;
using zin::U16;

bool Exists(const std::wstring& path) { return ::PathFileExistsW(path.c_str()) != FALSE; }
bool IsDirectory(const std::wstring& path) { return ::PathIsDirectoryW(path.c_str()) != FALSE; }

using zin::ComparableForm;
using zin::ProtectedFolders;

// True (after a record) when a shell delete would remove a protected folder.
bool ShellDeleteRefused(lua_State* L, const char* fn, const std::wstring& path) {
  // The shell's delete walks into a folder link as into a folder, so the
  // path itself counts too.
  if (RefusedThroughLink(L, zin::Utf8ToWide(fn).c_str(), path, true)) return true;
  // A file or a missing path passes here with only the link check above; the protected list is
  // consulted for folders alone.
  if (!IsDirectory(path)) return false;
  std::wstring c = ComparableForm(path);
  if (!zin::IsProtectedFolder(U16(c), ProtectedFolders())) return false;
  DebugRecord(L"Fun:%s, Description:%s is a protected folder, nothing deleted!\r\n",
              zin::Utf8ToWide(fn), path);
  return true;
}

// ---- what each host function asks of the shell's file operation ------------

using zin::ShellFileOp;

// Without FOF_NOERRORUI the shell may still show its own error box during a copy; the bits are 0x4
// + 0x10 + 0x200 = 0x214, and a move adds 0x400.
constexpr FILEOP_FLAGS kCopyFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;  // 0x214
constexpr FILEOP_FLAGS kMoveFlags = kCopyFlags | FOF_NOERRORUI;                           // 0x614
// FOF_ALLOWUNDO is in none of these sets, so deleted items are not sent to the recycle bin.
constexpr FILEOP_FLAGS kPromptDeleteFlags = FOF_SILENT | FOF_NOCONFIRMATION;             // 0x14
// Tied to kMoveFlags: a change to the move flags also changes how Lua_DeleteFileEx deletes.
constexpr FILEOP_FLAGS kQuietDeleteFlags = kMoveFlags;                                   // 0x614

// ---- host functions ---------------------------------------------------------

int Lua_CreateDirectory(lua_State* L) {
  std::wstring path = PathArg(L, 1);
  if (Exists(path)) return BoolResult(L, true);
  zin::tx::NoteMissingFolders(path);
  ::SHCreateDirectory(nullptr, path.c_str());
  if (!Exists(path)) return FailResult(L, zin::rec::kNotExists, L"Lua_CreateDirectory", path);
  DebugRecord(L"Create Directory %s!\r\n", path);
  return BoolResult(L, true);
}

int CopyOrMove(lua_State* L, bool move) {
  const wchar_t* fn = move ? L"Lua_MoveFile" : L"Lua_CopyFile";
  std::wstring src = PathArg(L, 1);
  if (!Exists(src)) return FailResult(L, zin::rec::kNotExists, fn, src);
  // A move takes the source away: not from behind a link in the install folder.
  if (move && RefusedThroughLink(L, fn, src)) return BoolResult(L, false);
  std::wstring dst = PathArg(L, 2);
  if (RefusedDestination(L, fn, dst)) return BoolResult(L, false);
  int r = ShellFileOp(move ? FO_MOVE : FO_COPY, move ? kMoveFlags : kCopyFlags, src, &dst);
  if (r != 0) {
    DebugRecord(move ? L"Move %s to %s failed!" : L"Copy %s to %s failed!", src, dst);
    return FailResult(L, zin::rec::kShFileOpError, static_cast<unsigned>(r));
  }
  DebugRecord(move ? L"Move %s to %s !" : L"Copy %s to %s !", src, dst);
  return BoolResult(L, true);
}

int Lua_CopyFile(lua_State* L) { return CopyOrMove(L, false); }
int Lua_MoveFile(lua_State* L) { return CopyOrMove(L, true); }

int Lua_RenameFile(lua_State* L) {
  std::wstring from = PathArg(L, 1);
  if (!Exists(from)) return FailResult(L, zin::rec::kNotExists, L"Lua_RenameFile", from);
  if (RefusedThroughLink(L, L"Lua_RenameFile", from)) return BoolResult(L, false);
  std::wstring to = PathArg(L, 2);
  if (RefusedDestination(L, L"Lua_RenameFile", to)) return BoolResult(L, false);
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
    return FailResult(L, L"MoveFile %s to %s failed!", from, to);
  DebugRecord(L"MoveFile %s to %s !", from, to);
  return BoolResult(L, true);
}

// Inside the install transaction a file the script deletes is moved aside
// (put back should the install fail). True when that was done; *ok is then
// the result.
// A path behind a link is left to the caller, which refuses it with its record.
bool DeletedInTransaction(lua_State* L, const std::wstring& path, bool* ok) {
  if (zin::PathCrossesReparsePoint(zin::host::InstallFolder(L), path, true)) return false;
  bool handled = false;
  DWORD error = 0;
  *ok = zin::tx::Transaction::RemoveFile(path, &handled, &error);
  if (handled && !*ok) DebugRecord(L"Delete %s failed!\r\n", path);
  return handled;
}

int Lua_DeleteFile(lua_State* L) {
  std::wstring path = PathArg(L, 1);
  bool removed = false;
  if (DeletedInTransaction(L, path, &removed)) return BoolResult(L, removed);
  zin::PromptedDelete d = zin::DeleteWithRetryPrompt(
      path, kPromptDeleteFlags, [&] { return ShellDeleteRefused(L, "Lua_DeleteFile", path); });
  switch (d.outcome) {
    case zin::PromptedDelete::kDeleted:
      return BoolResult(L, true);
    case zin::PromptedDelete::kRefused:
      return BoolResult(L, d.retried);
    case zin::PromptedDelete::kAborted:
      zin::NoteRunFailure(zin::kExitFileHeld);
      ::ExitProcess(ZINScriptEngine::AbruptExitCode());
    case zin::PromptedDelete::kGaveUp:
      break;
  }
  DebugRecord(L"Delete %s failed!\r\n", path);
  DebugRecord(zin::rec::kShFileOpError, static_cast<unsigned>(d.code));
  return BoolResult(L, d.ignored || d.retried);
}

int Lua_DeleteFileEx(lua_State* L) {
  std::wstring path = PathArg(L, 1);
  if (!Exists(path)) return BoolResult(L, true);
  if (ShellDeleteRefused(L, "Lua_DeleteFileEx", path)) return BoolResult(L, false);
  bool removed = false;
  if (DeletedInTransaction(L, path, &removed)) return BoolResult(L, removed);
  return BoolResult(L, ShellFileOp(FO_DELETE, kQuietDeleteFlags, path, nullptr) == 0);
}

int Lua_DelFileRecursive(lua_State* L) {
  DebugRecord(L"Lua_DelFileRecursive");
  std::wstring path = PathArg(L, 1);
  if (!Exists(path)) return BoolResult(L, true);
  if (IsDirectory(path)) {
    DebugRecord(L"PathIsDirectoryW");
    ZINScriptEngine::DeleteDirectories(path, zin::host::InstallFolder(L));
  } else {
    DebugRecord(L"Path is file!");
    bool removed = false;
    if (!RefusedThroughLink(L, L"Lua_DelFileRecursive", path) &&
        !DeletedInTransaction(L, path, &removed))
      ::DeleteFileW(path.c_str());
  }
  return 0;
}

int Lua_DelFileRecursiveEx(lua_State* L) {
  DebugRecord(L"Lua_DelFileRecursiveEx");
  // Callbacks are taken from the top of the stack, so this comes before the other argument work.
  zin::host::Callback callback(L);
  std::wstring path = PathArg(L, 1);
  if (!Exists(path)) return BoolResult(L, true);
  if (IsDirectory(path)) {
    DebugRecord(L"PathIsDirectoryW");
    ZINScriptEngine::DeleteErrorFn on_error;
    // Without a usable callback on_error stays empty. The lambda holds the local callback by
    // reference, so it must not be kept beyond this call.
    if (callback.valid())
      on_error = [&callback](const std::wstring& p, DWORD code) { callback.Call(p, code); };
    ZINScriptEngine::DeleteDirectoriesEx(path, zin::host::InstallFolder(L), on_error);
  } else {
    DebugRecord(L"Path is file!");
    // A refusal ends without calling the callback, so the script sees only the absence of a
    // result.
    if (RefusedThroughLink(L, L"Lua_DelFileRecursiveEx", path)) return 0;
    if (!::DeleteFileW(path.c_str())) {
      // Saved at once, because running script code in the callback may overwrite the thread's last
      // error.
      DWORD code = ::GetLastError();
      if (callback.valid()) callback.Call(path, code);
    }
  }
  return 0;
}

int Lua_DeleteFileAfterReboot(lua_State* L) {
  DebugRecord(L"Lua_DeleteFileAfterReboot");
  std::wstring path = PathArg(L, 1);
  if (!Exists(path)) return BoolResult(L, true);
  if (RefusedThroughLink(L, L"Lua_DeleteFileAfterReboot", path)) return BoolResult(L, false);
  if (!::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return BoolResult(L, false);
  zin::NoteRebootNeeded();
  return BoolResult(L, true);
}

int Lua_PathFileExists(lua_State* L) {
  std::wstring path = TextArg(L, 1);
  return BoolResult(L, ::PathFileExistsW(path.c_str()) != FALSE);
}

int Lua_PathYetAnotherMakeUniqueName(lua_State* L) {
  std::wstring path = TextArg(L, 1);
  return TextResult(L, zin::ShellUniqueName(path));
}

int Lua_GetTempPath(lua_State* L) {
  zin::TempPathAnswer answer = zin::ScriptTempPath();
  // A failed stage is only recorded; the script receives answer.text in either case.
  if (answer.stage == zin::TempPathAnswer::kTempPathFailed) DebugRecord(L"GetTempPath Failed!");
  if (answer.stage == zin::TempPathAnswer::kLocalAppDataFailed)
    DebugRecord(L"Get Local AppData Failed!");
  return TextResult(L, answer.text);
}

int Lua_GetTempFileName(lua_State* L) {
  std::wstring folder = PathArg(L, 1);
  std::wstring prefix = TextArg(L, 2);
  std::wstring name;
  // Failure gives nil rather than false or an empty text, so the script can test the result
  // directly.
  if (!zin::NewTempFileName(folder, prefix, name)) return NilResult(L);
  return TextResult(L, name);
}

int Lua_ExpandEnv(lua_State* L) {
  int top = lua_gettop(L);
  // The last argument is the one expanded: with ("a", "b") top is 2 and "b" is used. No arguments
  // give the empty text.
  std::wstring text = top > 0 ? TextArg(L, top) : std::wstring();
  return TextResult(L, zin::host::ExpandPath(text));
}

int Lua_GetModuleFileName(lua_State* L) {
  // The count decides, not the value: an explicit nil still takes this branch, and only a call
  // without arguments passes null.
  if (lua_gettop(L) >= 1) return TextResult(L, zin::ModuleFileName(TextArg(L, 1).c_str()));
  return TextResult(L, zin::ModuleFileName(nullptr));
}

}  // namespace

// Scripts see the quoted names. Registration walks a separate list of names, so a new function
// needs its entry here and its name in kHostApiOrder.
const HostFunction kFilesApi[] = {
    {"Lua_CreateDirectory", Lua_CreateDirectory},
    {"Lua_CopyFile", Lua_CopyFile},
    {"Lua_MoveFile", Lua_MoveFile},
    {"Lua_RenameFile", Lua_RenameFile},
    {"Lua_DeleteFile", Lua_DeleteFile},
    {"Lua_DeleteFileEx", Lua_DeleteFileEx},
    {"Lua_DelFileRecursive", Lua_DelFileRecursive},
    {"Lua_DelFileRecursiveEx", Lua_DelFileRecursiveEx},
    {"Lua_DeleteFileAfterReboot", Lua_DeleteFileAfterReboot},
    {"Lua_PathFileExists", Lua_PathFileExists},
    {"Lua_PathYetAnotherMakeUniqueName", Lua_PathYetAnotherMakeUniqueName},
    {"Lua_GetTempPath", Lua_GetTempPath},
    {"Lua_GetTempFileName", Lua_GetTempFileName},
    {"Lua_ExpandEnv", Lua_ExpandEnv},
    {"Lua_GetModuleFileName", Lua_GetModuleFileName},
    {nullptr, nullptr},
};
