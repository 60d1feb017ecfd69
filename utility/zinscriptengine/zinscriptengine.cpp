#include "zinscriptengine.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "cvybaselog.h"
#include "hostapi.h"
#include "hostargs.h"
#include "hostrecords.h"
#include "installtx.h"
#include "strconv.h"
#include "unattended.h"
#include "win32util.h"

namespace {

UINT g_abrupt_exit_code = 0;
UINT (*g_abrupt_exit_source)() = nullptr;
ZINScriptEngine::ErrorSink g_error_sink = nullptr;

// The entry with the null func ends the constructor's loop.
const luaL_Reg kStandardLibs[] = {
    {"_G", luaopen_base},          {LUA_LOADLIBNAME, luaopen_package},
    {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
    {LUA_IOLIBNAME, luaopen_io},   {LUA_OSLIBNAME, luaopen_os},
    {LUA_STRLIBNAME, luaopen_string}, {LUA_BITLIBNAME, luaopen_bit32},
    {LUA_MATHLIBNAME, luaopen_math}, {LUA_DBLIBNAME, luaopen_debug},
    {nullptr, nullptr}};

}  // namespace

ZINScriptEngine& ZINScriptEngine::Instance() {
  static ZINScriptEngine engine;
  return engine;
}

ZINScriptEngine::ZINScriptEngine() {
  L_ = luaL_newstate();
  if (!L_) throw std::runtime_error("E_FAIL: lua state");
  for (const luaL_Reg* lib = kStandardLibs; lib->func; ++lib) {
    luaL_requiref(L_, lib->name, lib->func, 1);
    lua_pop(L_, 1);
  }
  luaL_getsubtable(L_, LUA_REGISTRYINDEX, "_PRELOAD");
  lua_pop(L_, 1);
  for (const HostFunction* m = kNativeModules; m->name; ++m) {
    luaL_requiref(L_, m->name, m->fn, 1);
    lua_pop(L_, 1);
  }
  // GLibTab: an empty table whose metatable loads DLLs on first access.
  luaL_newmetatable(L_, "GlobalLibTableMetaTable");
  lua_pushvalue(L_, -1);
  lua_setfield(L_, -2, "__index");
  if (kGLibTabLoader) {
    lua_pushcfunction(L_, kGLibTabLoader);
    lua_setfield(L_, -2, "__index");
  }
  lua_newtable(L_);
  lua_pushvalue(L_, -2);
  lua_setmetatable(L_, -2);
  lua_setglobal(L_, "GLibTab");
  lua_pop(L_, 1);
  // A name without an implementation is a build fault (the unit tests check
  // there is none); the record names it.
  for (const std::string& name : RegisterHostApi(L_, kHostApiOrder, kHostApiCount))
    zin::DebugRecord(L"host function %s has no implementation!\r\n", zin::Utf8ToWide(name));
  RegisterExtensions(L_);
}

ZINScriptEngine::~ZINScriptEngine() {
  if (L_) lua_close(L_);
}

// The mutex is not recursive: a thread that still holds a LockedEngine must pass it on and not
// call this or TryLock again.
LockedEngine ZINScriptEngine::Lock() {
  ZINScriptEngine& e = Instance();
  return LockedEngine(e.L_, std::unique_lock<std::mutex>(e.lock_));
}

std::optional<LockedEngine> ZINScriptEngine::TryLock() {
  ZINScriptEngine& e = Instance();
  std::unique_lock<std::mutex> hold(e.lock_, std::try_to_lock);
  if (!hold.owns_lock()) return std::nullopt;
  return LockedEngine(e.L_, std::move(hold));
}

void ZINScriptEngine::DeleteDirectories(const std::wstring& path,
                                        const std::wstring& install_folder) {
  zin::DeleteTree(L"ZINScriptEngine::DeleteDirectories", path, install_folder);
}

void ZINScriptEngine::DeleteDirectoriesEx(const std::wstring& path,
                                          const std::wstring& install_folder,
                                          const DeleteErrorFn& on_error) {
  zin::DeleteTree(L"ZINScriptEngine::DeleteDirectoriesEx", path, install_folder, on_error);
}

void ZINScriptEngine::SetAbruptExitCode(UINT code) { g_abrupt_exit_code = code; }
void ZINScriptEngine::SetAbruptExitSource(UINT (*source)()) { g_abrupt_exit_source = source; }
UINT ZINScriptEngine::AbruptExitCode() { return g_abrupt_exit_source ? g_abrupt_exit_source() : g_abrupt_exit_code; }
void ZINScriptEngine::SetErrorSink(ErrorSink sink) { g_error_sink = sink; }

int ZINScriptEngine::ScriptErrorHandler(lua_State* L) {
  const char* err = lua_tostring(L, 1);
  std::string text = err ? err : "(null)";
  text += "\n";
  lua_Debug ar;
  for (int level = 0; lua_getstack(L, level, &ar); ++level) {
    if (level == 0) text += "      <call stack>\n";
    lua_getinfo(L, "nSlu", &ar);
    const char* prefix = level == 0 ? "-> | " : "--  | ";
    char line[1024];
    if (ar.name)
      std::snprintf(line, sizeof line, "%s%s() : line %d [%s : line %d]\n", prefix, ar.name,
                    ar.currentline, ar.source, ar.linedefined);
    else
      std::snprintf(line, sizeof line, "%sunknown : line %d [%s : line %d]\n", prefix,
                    ar.currentline, ar.source, ar.linedefined);
    text += line;
  }
  if (g_error_sink) g_error_sink(text);
  std::wstring box = zin::AnsiToWide(text);
  box += L"请向我们反馈以上错误信息，以便我们改善产品质量！";
  zin::ShowMessageBox(nullptr, box, L":-( 杯具，脚本执行时发生错误", MB_ICONERROR | MB_OK);
  zin::tx::Transaction::RollbackCurrent("script error");
  ::ExitProcess(AbruptExitCode());
  return 0;
}

int LockedEngine::CallProtected(int nargs, int nresults) {
  return zin::host::CallOnThread(L_, nargs, nresults);
}

bool LockedEngine::DoBuffer(const char* data, size_t size, const char* chunk_name) {
  // The null mode accepts source and precompiled chunks alike. Afterwards the stack holds either
  // the compiled function, which the call consumes, or an error message, which is popped here.
  if (luaL_loadbufferx(L_, data, size, chunk_name, nullptr) != LUA_OK) {
    const char* msg = lua_tostring(L_, -1);
    zin::DebugRecord(L"%s\r\n", zin::Utf8ToWide(msg ? msg : ""));
    zin::DebugRecord(zin::rec::kChunkLoadFailed);
    lua_pop(L_, 1);
    return false;
  }
  return CallProtected(0, 0) == 0;
}

// The name also becomes the chunk name, so it must be a real string and not an integer resource
// id.
bool LockedEngine::DoResLua(const wchar_t* type, const wchar_t* name) {
  zin::ResourceBytes chunk = zin::LoadResourceBytes(nullptr, name, type);
  if (!chunk.found) {
    zin::DebugRecord(zin::rec::kChunkResourceFailed, type, name);
    ZIN_ERROR_TRIPLET(L"");
    return false;
  }
  if (!chunk.data) {
    ZIN_ERROR_TRIPLET(L"LockResource failed.");
    return false;
  }
  // An empty chunk would compile and run without error, so it has to be turned down here to count
  // as a failure.
  if (chunk.size == 0) {
    zin::DebugRecord(L"ResSize == 0\r\n");
    return false;
  }
  std::string chunk_name = zin::WideToAnsi(name);
  return DoBuffer(static_cast<const char*>(chunk.data), chunk.size, chunk_name.c_str());
}

std::wstring LockedEngine::GetGlobalText(const char* name) const {
  lua_getglobal(L_, name);
  const char* s = lua_tostring(L_, -1);
  // The pointer belongs to Lua and is sure to be valid only while the value is on the stack, so
  // the text is converted before the pop. A number is turned into text; nil, a boolean or a table
  // gives the empty string.
  std::wstring out = s ? zin::Utf8ToWide(s) : std::wstring();
  lua_pop(L_, 1);
  return out;
}

bool LockedEngine::GetGlobalBool(const char* name) const {
  lua_getglobal(L_, name);
  // By Lua's rule only nil and false are false, so a global holding 0 or "" reads as true.
  bool v = lua_toboolean(L_, -1) != 0;
  lua_pop(L_, 1);
  return v;
}

int LockedEngine::GetGlobalInt(const char* name) const {
  lua_getglobal(L_, name);
  int isnum = 0;
  lua_Integer v = lua_tointegerx(L_, -1, &isnum);
  lua_pop(L_, 1);
  // A numeric string counts as well: "42" gives 42. An unset global gives 0, which the caller
  // cannot tell from a stored 0.
  return isnum ? static_cast<int>(v) : 0;
}

void LockedEngine::SetGlobalText(const char* name, const std::wstring& value) {
  std::string u = zin::WideToUtf8(value);
  // Pushed with its length, so zero bytes inside the text are kept, while GetGlobalText reads up
  // to the first one.
  lua_pushlstring(L_, u.data(), u.size());
  lua_setglobal(L_, name);
}

void LockedEngine::SetGlobalBool(const char* name, bool value) {
  lua_pushboolean(L_, value ? 1 : 0);
  lua_setglobal(L_, name);
}

void LockedEngine::SetGlobalNumber(const char* name, double value) {
  lua_pushnumber(L_, value);
  lua_setglobal(L_, name);
}
