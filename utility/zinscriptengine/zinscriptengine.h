// The one Lua state of the process and the host's access to it.
#pragma once
#include <windows.h>

#include <mutex>
#include <optional>
#include <string>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
#include <lualib.h>
}

#include "deletetree.h"

class ZINScriptEngine;

// The engine with its lock held, for as long as this object lives. It is the
// only way main-thread code reaches the Lua state, so an unlocked use does not
// compile. Code running inside an event is handed the guard its event took.
class LockedEngine {
 public:
  LockedEngine(LockedEngine&&) = default;
  LockedEngine(const LockedEngine&) = delete;
  LockedEngine& operator=(const LockedEngine&) = delete;

  lua_State* State() const { return L_; }

  // Loads a chunk (compiled or source) from the executable's resources and runs it.
  bool DoResLua(const wchar_t* type, const wchar_t* name);
  // Loads and runs a chunk held in memory; chunk_name in the ANSI code page.
  bool DoBuffer(const char* data, size_t size, const char* chunk_name);
  // Calls the function below its n arguments with ScriptErrorHandler as handler.
  int CallProtected(int nargs, int nresults);

  std::wstring GetGlobalText(const char* name) const;
  bool GetGlobalBool(const char* name) const;
  int GetGlobalInt(const char* name) const;
  void SetGlobalText(const char* name, const std::wstring& value);
  void SetGlobalBool(const char* name, bool value);
  void SetGlobalNumber(const char* name, double value);

 private:
  friend class ZINScriptEngine;
  LockedEngine(lua_State* L, std::unique_lock<std::mutex> hold) : L_(L), hold_(std::move(hold)) {}
  lua_State* L_;
  std::unique_lock<std::mutex> hold_;
};

class ZINScriptEngine {
 public:
  static ZINScriptEngine& Instance();
  ~ZINScriptEngine();

  // Waits for the lock. Every event holds it for its whole call.
  static LockedEngine Lock();
  // Empty while someone else holds the lock (the progress tick skips a write
  // rather than wait for an event on the worker).
  static std::optional<LockedEngine> TryLock();

  // Delete a folder with everything below it (or the entries a pattern
  // matches). Roots and well-known folders are refused; links are removed,
  // never followed; a path below install_folder through a link is refused.
  // The caller reads install_folder from the state it holds. The Ex form
  // reports each file it cannot delete.
  using DeleteErrorFn = zin::DeleteErrorFn;
  static void DeleteDirectories(const std::wstring& path, const std::wstring& install_folder);
  static void DeleteDirectoriesEx(const std::wstring& path, const std::wstring& install_folder,
                                  const DeleteErrorFn& on_error = nullptr);

  // Exit code of an abrupt end through the script error box (0 for the installer).
  static void SetAbruptExitCode(UINT code);
  // When set, the code is asked of this function at the moment of the end.
  static void SetAbruptExitSource(UINT (*source)());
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
  std::mutex lock_;
};
