/*
 * Deletes a folder tree, or the entries matching a pattern, by walking it depth first. RunTop
 * checks the path once for links above it, then Run lists a folder, classifies each entry and
 * deletes it, unlinks it or calls itself for a subfolder. A folder is removed after its contents.
 * File failures go to the caller's callback and the walk carries on.
 */
#include "deletetree.h"

#include <shlwapi.h>

#include <vector>

#include "cvybaselog.h"
#include "portable/deleteguard.h"
#include "reparsepath.h"
#include "strconv.h"
#include "wellknownfolders.h"
#include "winhandles.h"

namespace zin {
namespace {

bool IsDirectory(const std::wstring& path) { return ::PathIsDirectoryW(path.c_str()) != FALSE; }

// Holds pointers and references to what DeleteTree was given, so it must not outlive that call.
struct Walk {
  const wchar_t* name;  // the record name of the deleter
  const DeleteErrorFn* on_error;
  const std::vector<std::u16string>& protected_folders;

  // The path given: the walk never follows the links it meets, but a link
  // among the folders above the path would take all of it elsewhere.
  void RunTop(const std::wstring& path, const std::wstring& install_folder) const {
    if (PathCrossesReparsePoint(install_folder, path)) {
      DebugRecord(L"%s %s", name, path);
      DebugRecord(kThroughLinkRecord, name, path);
      return;
    }
    Run(path);
  }

  void Report(const std::wstring& path, DWORD code) const {
    if (on_error && *on_error) (*on_error)(path, code);
  }

  // Asked again at each level of the recursion, so a protected folder met deep inside the tree is
  // refused too.
  bool Refused(const std::wstring& folder) const {
    std::wstring c = ComparableForm(folder);
    return IsProtectedFolder(U16(c), protected_folders);
  }

  void Run(const std::wstring& path) const {
    DebugRecord(L"%s %s", name, path);
    // A path of MAX_PATH units or more counts as no directory and later fails the length tests, so
    // it is recorded but nothing is deleted.
    const bool is_dir = path.size() < MAX_PATH && IsDirectory(path);
    std::wstring pattern;
    if (is_dir) {
      wchar_t buf[MAX_PATH] = {};
      // PathCombineW writes at most MAX_PATH units; longer inputs give no pattern.
      if (path.size() + 4 < MAX_PATH && ::PathCombineW(buf, path.c_str(), L"*.*")) pattern = buf;
    } else {
      // A single file also takes this route: the search finds just that file, or nothing if it is
      // missing.
      pattern = path;
    }

    // The folder part of the entries' paths.
    std::wstring folder;
    if (!pattern.empty() && pattern.size() < MAX_PATH) {
      wchar_t full[MAX_PATH] = {};
      DWORD n = ::GetFullPathNameW(pattern.c_str(), MAX_PATH, full, nullptr);
      if (n > 0 && n < MAX_PATH) {
        folder = full;
        // "C:\App\*.*" and "C:\App\a*.log" both give "C:\App", the folder the found names are
        // joined to.
        size_t cut = folder.find_last_of(L'\\');
        folder = cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
      }
    }

    // Never a root or a well-known folder, nor the entries of one by pattern.
    if ((is_dir && Refused(path)) ||
        (!is_dir && HasWildcard(U16(pattern)) && !folder.empty() && Refused(folder))) {
      DebugRecord(L"%s %s is a protected folder, nothing deleted!\r\n", name, path);
      return;
    }

    DWORD top_attrs = ::GetFileAttributesW(path.c_str());
    // A link given as the path itself is not listed, because that would delete the contents of its
    // target; the link is removed at the end instead.
    const bool top_is_link = is_dir && top_attrs != INVALID_FILE_ATTRIBUTES &&
                             (top_attrs & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!top_is_link && !pattern.empty() && pattern.size() < MAX_PATH && !folder.empty()) {
      WIN32_FIND_DATAW fd;
      // The handle closes at the end of this block, before the folder is removed; an open search
      // would hold the folder in place.
      UniqueFind find(::FindFirstFileW(pattern.c_str(), &fd));
      if (find) {
        do {
          std::wstring entry = folder + L"\\" + fd.cFileName;
          switch (ClassifyEntry(reinterpret_cast<const char16_t*>(fd.cFileName),
                                     fd.dwFileAttributes)) {
            case EntryAction::kSkip:
              break;
            case EntryAction::kRecurse:
              Run(entry);
              break;
            case EntryAction::kRemoveFolderLink:
              RemoveLink(entry);
              break;
            case EntryAction::kClearReadOnlyDelete:
              ::SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
              DeleteOne(entry);
              break;
            case EntryAction::kDeleteFile:
            case EntryAction::kDeleteFileLink:
              DeleteOne(entry);
              break;
          }
        } while (::FindNextFileW(find.get(), &fd));
      }
    }

    // With a file or pattern the work ends here: the folder that held the entries stays.
    if (!is_dir) return;
    wchar_t cwd[MAX_PATH] = {};
    DWORD n = ::GetCurrentDirectoryW(MAX_PATH, cwd);
    // Windows will not remove a process's current directory, so the process first steps up to the
    // parent: from C:\App to C:\.
    if (n > 0 && n < MAX_PATH &&
        ComparablePath(reinterpret_cast<const char16_t*>(cwd)) == ComparablePath(U16(path))) {
      if (::PathRemoveFileSpecW(cwd)) ::SetCurrentDirectoryW(cwd);
    }
    if (top_is_link) RemoveLink(path);
    else ::RemoveDirectoryW(path.c_str());
  }

  void DeleteOne(const std::wstring& entry) const {
    // The callback runs inside the walk, which waits for it to return before the next entry.
    // Without a callback the failure is passed over.
    if (!::DeleteFileW(entry.c_str())) Report(entry, ::GetLastError());
  }

  // A junction or folder link: the link goes, what it points to stays.
  static void RemoveLink(const std::wstring& link) {
    // RemoveDirectoryW takes a junction or folder link; DeleteFileW is the fallback when that
    // fails.
    if (!::RemoveDirectoryW(link.c_str())) ::DeleteFileW(link.c_str());
  }
};

}  // namespace

void DeleteTree(const wchar_t* name, const std::wstring& path, const std::wstring& install_folder,
                const DeleteErrorFn& on_error) {
  Walk walk{name, &on_error, ProtectedFolders()};
  walk.RunTop(path, install_folder);
}

}  // namespace zin
