#include "hostargs.h"

#include "cvybaselog.h"
#include "hostrecords.h"
#include "reparsepath.h"
#include "strconv.h"
#include "zinscriptengine.h"

namespace zin {
namespace host {

std::wstring TextArg(lua_State* L, int idx) {
  const char* s = lua_tolstring(L, idx, nullptr);
  return s ? Utf8ToWide(s) : std::wstring();
}

std::wstring ExpandPath(const std::wstring& text) {
  if (text.empty()) return {};
  wchar_t buf[MAX_PATH];
  // A result of 259 units gives n = 260 and fits; one unit more gives 261 and the path comes back
  // empty.
  DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), buf, MAX_PATH);
  // n counts the terminator; a result that did not fit is no usable path.
  if (n == 0 || n > MAX_PATH) return {};
  return std::wstring(buf);
}

std::wstring PathArg(lua_State* L, int idx) { return ExpandPath(TextArg(L, idx)); }

int IntArg(lua_State* L, int idx) {
  int isnum = 0;
  lua_Integer v = lua_tointegerx(L, idx, &isnum);
  return isnum ? static_cast<int>(v) : 0;
}

uint32_t UIntArg(lua_State* L, int idx) {
  int isnum = 0;
  lua_Unsigned v = lua_tounsignedx(L, idx, &isnum);
  return isnum ? static_cast<uint32_t>(v) : 0;
}

bool FlagArg(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }

bool IsNumberArg(lua_State* L, int idx) { return lua_isnumber(L, idx) != 0; }

void PushText(lua_State* L, const std::wstring& s) {
  std::string u = WideToUtf8(s);
  lua_pushlstring(L, u.data(), u.size());
}

void PushText(lua_State* L, const wchar_t* s) { PushText(L, std::wstring(s ? s : L"")); }

int BoolResult(lua_State* L, bool ok) {
  lua_pushboolean(L, ok ? 1 : 0);
  return 1;
}

int TextResult(lua_State* L, const std::wstring& s) {
  PushText(L, s);
  return 1;
}

int NumberResult(lua_State* L, lua_Number n) {
  lua_pushnumber(L, n);
  return 1;
}

int NilResult(lua_State* L) {
  lua_pushnil(L);
  return 1;
}

std::wstring InstallFolder(lua_State* L) {
  lua_getglobal(L, "global_install_path");
  std::wstring folder = lua_type(L, -1) == LUA_TSTRING ? ExpandPath(Utf8ToWide(lua_tostring(L, -1)))
                                                       : std::wstring();
  // The pop comes after the conversion because the pointer from lua_tostring is guaranteed only
  // while the string is on the stack.
  lua_pop(L, 1);
  return folder;
}

bool RefusedThroughLink(lua_State* L, const wchar_t* fn, const std::wstring& path,
                        bool including_path) {
  if (path.empty()) return false;
  std::wstring base = InstallFolder(L);
  if (!zin::PathCrossesReparsePoint(base, path, including_path)) return false;
  zin::DebugRecord(zin::kThroughLinkRecord, fn, path);
  return true;
}

bool RefusedDestination(lua_State* L, const wchar_t* fn, const std::wstring& path) {
  if (path.empty()) return false;
  if (RefusedThroughLink(L, fn, path, true)) return true;
  if (!zin::IsLinkedFile(path)) return false;
  zin::DebugRecord(kLinkedFileRecord, fn, path);
  return true;
}

// A protected call on the given thread with the engine's error handler. A
// function passed from a coroutine lives on that coroutine's stack and must
// be called there: the main state may be suspended inside coroutine.resume.
int CallOnThread(lua_State* L, int nargs, int nresults) {
  // With five slots in use and two arguments, the function is at 5 - 2 = 3. The handler is
  // inserted at 3 and moves the function to 4, so base still names the handler after the call,
  // when it is removed from under the results or the error message.
  int base = lua_gettop(L) - nargs;  // index of the function
  lua_pushcfunction(L, &ZINScriptEngine::ScriptErrorHandler);
  lua_insert(L, base);
  int status = lua_pcall(L, nargs, nresults, base);
  lua_remove(L, base);
  return status;
}

Callback::Callback(lua_State* L) : L_(L) {
  // luaL_ref pops the function. Any other value stays on the stack and the object remains invalid.
  if (lua_type(L, -1) == LUA_TFUNCTION) ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

Callback::Callback(lua_State* L, int idx) : L_(L) {
  if (lua_type(L, idx) == LUA_TFUNCTION) {
    // luaL_ref pops what it stores, so a copy is pushed to keep the caller's slot.
    lua_pushvalue(L, idx);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  }
}

Callback::~Callback() {
  // This uses L_, so the object must not outlive that Lua thread.
  if (valid()) luaL_unref(L_, LUA_REGISTRYINDEX, ref_);
  ref_ = LUA_NOREF;
}

void Callback::Call(const std::wstring& text) {
  if (!valid() || !lua_checkstack(L_, 4)) return;
  int top = lua_gettop(L_);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
  PushText(L_, text);
  CallOnThread(L_, 1, 1);
  lua_settop(L_, top);
}

int Callback::Call(const std::wstring& text, uint32_t code) {
  // Four slots cover the function, its two arguments and the error handler that CallOnThread adds.
  if (!valid() || !lua_checkstack(L_, 4)) return 0;
  int top = lua_gettop(L_);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
  PushText(L_, text);
  lua_pushunsigned(L_, code);
  int status = CallOnThread(L_, 2, 1);
  // A failed callback gives 0, the same as one that returns nil or 0.
  int result = status == 0 ? IntArg(L_, -1) : 0;
  lua_settop(L_, top);
  return result;
}

}  // namespace host
}  // namespace zin
