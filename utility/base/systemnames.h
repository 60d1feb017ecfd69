// Names the system hands out: shell folders, unique and temporary file
// names, module file names, in the 260-unit buffers the script functions use.
#pragma once
#include <windows.h>

#include <string>

namespace zin {

// A shell folder by CSIDL number; never creates it, whatever flag bits the
// number carries. False when the shell has no such folder.
bool ExistingSpecialFolder(int csidl, std::wstring& folder);

// The shell's "yet another" unique name for path ("path (2)" ...), empty when
// there is none. Inputs whose answer cannot fit MAX_PATH units are not asked.
std::wstring ShellUniqueName(const std::wstring& path);

// The folder the script's temporary-path function answers with: the local
// application data folder. stage says which step failed, text is what the
// buffer held then.
struct TempPathAnswer {
  enum Stage { kTempPathFailed, kLocalAppDataFailed, kFound } stage;
  std::wstring text;
};
TempPathAnswer ScriptTempPath();

// GetTempFileName in folder with prefix; false when it fails or the new name
// would not fit MAX_PATH units.
bool NewTempFileName(const std::wstring& folder, const std::wstring& prefix, std::wstring& name);

// The file name of a loaded module, cut to MAX_PATH - 1 units; null, or a
// name no loaded module has, gives the program's.
std::wstring ModuleFileName(const wchar_t* module_name);

}  // namespace zin
