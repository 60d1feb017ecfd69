// The one Lua state of the process and the host's access to it.
#pragma once
#include <windows.h>

#include <string>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
#include <lualib.h>
}

#include "deletetree.h"

class ZINScriptEngine {
 public:
  static ZINScriptEngine& Instance();
  ~ZINScriptEngine();

  lua_State* State() const { return L_; }

  // Loads a chunk (compiled or source) from the executable's resources and runs it.
  bool DoResLua(const wchar_t* type, const wchar_t* name);
  // Loads and runs a chunk held in memory; chunk_name in the ANSI code page.
  bool DoBuffer(const char* data, size_t size, const char* chunk_name);
  // Calls the function below its n arguments with ScriptErrorHandler as handler.
  int CallProtected(int nargs, int nresults);

  std::wstring GetGlobalText(const char* name);
  bool GetGlobalBool(const char* name);
  int GetGlobalInt(const char* name);
  void SetGlobalText(const char* name, const std::wstring& value);
  void SetGlobalBool(const char* name, bool value);
  void SetGlobalNumber(const char* name, double value);

  // Delete a folder with everything below it (or the entries a pattern
  // matches). Roots and well-known folders are refused; links are removed,
  // never followed. The Ex form reports each file it cannot delete.
  using DeleteErrorFn = zin::DeleteErrorFn;
  static void DeleteDirectories(const std::wstring& path);
  static void DeleteDirectoriesEx(const std::wstring& path, const DeleteErrorFn& on_error = nullptr);

  // Exit code of an abrupt end through the script error box (0 for the installer).
  static void SetAbruptExitCode(UINT code);
  static UINT AbruptExitCode();

  static int ScriptErrorHandler(lua_State* L);
  // Test hosts only: receives the error text instead of the error box. The
  // sink must end the process.
  using ErrorSink = void (*)(const std::string& text);
  static void SetErrorSink(ErrorSink sink);

 private:
  ZINScriptEngine();
  ZINScriptEngine(const ZINScriptEngine&) = delete;
  ZINScriptEngine& operator=(const ZINScriptEngine&) = delete;
  lua_State* L_ = nullptr;
};
