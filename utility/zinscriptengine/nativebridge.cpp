#include "nativebridge.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cvybaselog.h"
#include "hostargs.h"
#include "scriptbuffers.h"
#include "strconv.h"
#include "win32util.h"

extern "C" {
#include <lauxlib.h>
}

namespace zin {
namespace bridge {

const char kDllManagerMeta[] = "DllManagerMetaTable";

namespace {

// A string or number as UTF-16 text (converted on a copy, so the slot keeps
// its type); anything else is the empty name.
std::wstring NameOf(lua_State* L, int idx) {
  if (idx < 1) return {};
  int t = lua_type(L, idx);
  if (t != LUA_TSTRING && t != LUA_TNUMBER) return {};
  lua_pushvalue(L, idx);
  std::wstring name = host::TextArg(L, -1);
  lua_pop(L, 1);
  return name;
}

// A name with a drive and root, or a share path, is loaded with the DLLs
// beside it and the system folder as its dependencies' search; any other name
// by the process's search (the system folder only). Neither searches the
// current folder or the installer's own.
HMODULE LoadModule(const std::wstring& name) {
  auto sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  const bool absolute = (name.size() >= 3 && name[1] == L':' && sep(name[2])) ||
                        (name.size() >= 2 && sep(name[0]) && sep(name[1]));
  if (!absolute) return ::LoadLibraryW(name.c_str());
  // The folder search wants a fully qualified name in the platform's form.
  DWORD n = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  DWORD m = n ? ::GetFullPathNameW(name.c_str(), n, &full[0], nullptr) : 0;
  if (m == 0 || m >= n) return ::LoadLibraryW(name.c_str());
  full.resize(m);
  return ::LoadLibraryExW(full.c_str(), nullptr,
                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void PushModule(lua_State* L, HMODULE h) {
  auto* slot = static_cast<HMODULE*>(lua_newuserdata(L, sizeof(HMODULE)));
  *slot = h;
  luaL_setmetatable(L, kDllManagerMeta);
}

// DllManager.Load(name): the name is the last argument given.
int Load(lua_State* L) {
  std::wstring name = NameOf(L, lua_gettop(L));
  HMODULE h = LoadModule(name);
  if (!h) {
    DWORD err = ::GetLastError();
    lua_pushnil(L);
    lua_pushnumber(L, static_cast<lua_Number>(err));
    return 2;
  }
  PushModule(L, h);
  return 1;
}

// module:UnLoad(): the module object is the last argument given.
int UnLoad(lua_State* L) {
  int top = lua_gettop(L);
  if (top >= 1) {
    // The script owns the module and frees it here, never at collection, so
    // the slot holds a plain handle rather than an owner. The slot is emptied:
    // a second UnLoad of the same object would release a reference another
    // object holds, and unmap code that object's functions still call.
    auto* slot = static_cast<HMODULE*>(luaL_testudata(L, top, kDllManagerMeta));
    if (slot && *slot) {
      ::FreeLibrary(*slot);
      *slot = nullptr;
    }
  }
  lua_pushnil(L);
  return 1;
}

// Pushes the words (last first, so words[0] is the first parameter), calls fn,
// drops the argument bytes when the caller cleans (cdecl), and then puts the
// stack pointer back from the value saved before the pushes: a callee bound
// with the wrong convention cannot leave the stack unbalanced.
uint32_t CallWords(void* fn, const uint32_t* words, uint32_t n, bool caller_cleans) {
  uint32_t result;
  uint32_t count = n;
  uint32_t cleanup = caller_cleans ? 4 * n : 0;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"  // esi is preserved by every callee
      "andl $-16, %%esp\n\t"   // arguments start 16-byte aligned
      "leal (,%%ecx,4), %%edx\n\t"
      "negl %%edx\n\t"
      "andl $15, %%edx\n\t"
      "subl %%edx, %%esp\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n"
      "1:\n\t"
      "pushl -4(%[w],%%ecx,4)\n\t"
      "decl %%ecx\n\t"
      "jnz 1b\n"
      "2:\n\t"
      "call *%%eax\n\t"
      "addl %%edi, %%esp\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(result), "+c"(count)
      : "0"(reinterpret_cast<uintptr_t>(fn)), [w] "r"(words), "D"(cleanup)
      : "edx", "esi", "memory", "cc");
  return result;
}

uint32_t ArgWord(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
      return 0;
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) ? 1 : 0;
    case LUA_TNUMBER:
      return static_cast<uint32_t>(host::IntArg(L, idx));
    case LUA_TSTRING:
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_tostring(L, idx)));
    case LUA_TLIGHTUSERDATA:
    case LUA_TUSERDATA:
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, idx)));
    default:
      lua_pushliteral(L, "unknow argument type");
      lua_error(L);
      return 0;
  }
}

void PushResult(lua_State* L, const char* type, uint32_t r) {
  if (!type) {
    lua_pushnil(L);
  } else if (std::strcmp(type, "int") == 0) {
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(r)));
  } else if (std::strcmp(type, "uint") == 0) {
    lua_pushnumber(L, static_cast<lua_Number>(r));
  } else if (std::strcmp(type, "bool") == 0) {
    lua_pushboolean(L, r != 0);
  } else if (std::strcmp(type, "astr") == 0) {
    std::string s = buffers::AnsiAtToUtf8(reinterpret_cast<const char*>(static_cast<uintptr_t>(r)));
    lua_pushlstring(L, s.data(), s.size());
  } else if (std::strcmp(type, "wstr") == 0) {
    std::string s = buffers::WideAtToUtf8(reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(r)));
    lua_pushlstring(L, s.data(), s.size());
  } else if (std::strcmp(type, "ptr") == 0) {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(r)));
  } else {
    lua_pushnil(L);
  }
}

// A bound export. Upvalues: (1) return-type name, (2) caller-cleans flag,
// (3) the export's address. Returns the converted result and the last error.
int NativeCall(lua_State* L) {
  void* fn = lua_touserdata(L, lua_upvalueindex(3));
  bool caller_cleans = lua_toboolean(L, lua_upvalueindex(2)) != 0;
  int n = lua_gettop(L);
  std::vector<uint32_t> words(static_cast<size_t>(n));
  for (int i = n; i >= 1; --i) words[i - 1] = ArgWord(L, i);
  uint32_t r = CallWords(fn, words.data(), static_cast<uint32_t>(n), caller_cleans);
  DWORD err = ::GetLastError();
  PushResult(L, lua_tostring(L, lua_upvalueindex(1)), r);
  lua_pushnumber(L, static_cast<lua_Number>(err));
  return 2;
}

// module:Get(name [, return type [, caller cleans]]).
int Get(lua_State* L) {
  lua_settop(L, 4);
  auto* slot = static_cast<HMODULE*>(luaL_testudata(L, 1, kDllManagerMeta));
  if (!slot) {
    DebugRecord(L"if (nullptr == phMod)");
    lua_pushnil(L);
    lua_pushliteral(L, "hModule is nil");
    return 2;
  }
  std::string proc;
  int t = lua_type(L, 2);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) {
    lua_pushvalue(L, 2);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    proc.assign(s, len);
    lua_pop(L, 1);
  }
  // An unloaded object finds nothing, as a freed module would.
  if (!*slot) ::SetLastError(ERROR_MOD_NOT_FOUND);
  void* pfn = zin::GetProc<void*>(*slot, proc.c_str());
  if (!pfn) {
    DWORD err = ::GetLastError();
    ::OutputDebugStringW(L"if (nullptr == pfn)");
    lua_pushnil(L);
    lua_pushnumber(L, static_cast<lua_Number>(err));
    return 2;
  }
  lua_pushvalue(L, 3);
  lua_pushvalue(L, 4);
  lua_pushlightuserdata(L, pfn);
  lua_pushcclosure(L, NativeCall, 3);
  lua_pushnumber(L, 0);
  return 2;
}

}  // namespace

int OpenDllManager(lua_State* L) {
  const luaL_Reg methods[] = {{"UnLoad", UnLoad}, {"Get", Get}, {nullptr, nullptr}};
  luaL_newmetatable(L, kDllManagerMeta);
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  luaL_setfuncs(L, methods, 0);
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushcfunction(L, Load);
  lua_setfield(L, -2, "Load");
  return 1;
}

int GLibTabIndex(lua_State* L) {
  int t = lua_type(L, 2);
  if (t != LUA_TSTRING && t != LUA_TNUMBER) {
    lua_pushnil(L);
    return 1;
  }
  HMODULE h = LoadModule(NameOf(L, 2));
  if (!h) {
    lua_pushnil(L);
    return 1;
  }
  PushModule(L, h);
  if (lua_istable(L, 1)) {
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, 1);
  }
  return 1;
}

}  // namespace bridge
}  // namespace zin
