// Argument readings, result pushing and script callbacks shared by every host function.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}

#include "cvybaselog.h"

namespace zin {
namespace host {

// Text argument: a string unchanged, a number in its Lua text form (the slot
// becomes that string), anything else the empty text. UTF-8 to UTF-16 up to the
// first zero byte.
std::wstring TextArg(lua_State* L, int idx);
// Path argument: the text argument expanded against the process environment
// into 260 units. Empty, or too long to fit, gives the empty path.
std::wstring PathArg(lua_State* L, int idx);
std::wstring ExpandPath(const std::wstring& text);
// Integer argument (rounded to nearest, halves to even; non-numbers 0).
int IntArg(lua_State* L, int idx);
// Unsigned argument: the integer reading modulo 2^32.
uint32_t UIntArg(lua_State* L, int idx);
// Flag argument: Lua truth.
bool FlagArg(lua_State* L, int idx);
// Numeric test: a number or a string that reads as one.
bool IsNumberArg(lua_State* L, int idx);

// Pushes UTF-16 text as a UTF-8 Lua string.
void PushText(lua_State* L, const std::wstring& s);
void PushText(lua_State* L, const wchar_t* s);

// Results: each pushes one value and returns the count for the host
// function to return, as luaL_fileresult does for Lua's own libraries.
int BoolResult(lua_State* L, bool ok);
int TextResult(lua_State* L, const std::wstring& s);
int NumberResult(lua_State* L, lua_Number n);
int NilResult(lua_State* L);
// Writes the debug record, then gives the script false.
template <class... A>
int FailResult(lua_State* L, const wchar_t* fmt, A&&... a) {
  zin::DebugRecord(fmt, std::forward<A>(a)...);
  return BoolResult(L, false);
}

// The install folder the scripts set (global_install_path), expanded; empty
// when none is set.
std::wstring InstallFolder(lua_State* L);
// True, after a record naming fn and the path, when the path lies below the
// install folder through a link (a reparse point among the folders between,
// or with including_path the path itself): deleting or unregistering there
// would act on whatever the link points to.
bool RefusedThroughLink(lua_State* L, const wchar_t* fn, const std::wstring& path,
                        bool including_path = false);

// True, after a record naming fn and the path, when writing to path would
// write elsewhere too: it lies below the install folder through a link, or
// it is a file symbolic link or a file with more than one name.
bool RefusedDestination(lua_State* L, const wchar_t* fn, const std::wstring& path);

// Protected call of the function below its nargs arguments on thread L, with
// the engine's script error handler.
int CallOnThread(lua_State* L, int nargs, int nresults);

// A script function held by registry reference; given back when this object
// goes out of scope, on every path. It is called on the Lua thread that
// passed it (the coroutine running the host function), never on another.
class Callback {
 public:
  // Takes the value at the top of the stack when it is a function (pops it).
  explicit Callback(lua_State* L);
  // Takes the value at idx when it is a function (leaves the stack unchanged).
  Callback(lua_State* L, int idx);
  ~Callback();
  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;

  bool valid() const { return ref_ != LUA_NOREF && ref_ != LUA_REFNIL; }
  int ref() const { return ref_; }
  // callback(text); the result is ignored.
  void Call(const std::wstring& text);
  // callback(text, code); returns the result as an integer (nil gives 0).
  int Call(const std::wstring& text, uint32_t code);

 private:
  lua_State* L_;
  int ref_ = LUA_NOREF;
};

}  // namespace host
}  // namespace zin
