// Runs a Lua test file in a fresh script engine:
//   luahost.exe FILE.lua [ARGS...]
// The chunk's first result, a whole number 0..255, is the exit code; another
// number gives 255, no number 2. A script error is printed to standard error
// and gives exit code 3 instead of the error box.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "strconv.h"
#include "zinscriptengine.h"

extern "C" int zin_dll_search_restricted;

namespace {

bool ReadFile(const std::wstring& path, std::string* out) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  fclose(f);
  return true;
}

int Traceback(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  luaL_traceback(L, L, msg ? msg : "(error object)", 1);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  (void)zin_dll_search_restricted;
  if (argc < 2) {
    fwprintf(stderr, L"usage: luahost FILE.lua [ARGS...]\n");
    return 2;
  }
  LockedEngine e = ZINScriptEngine::Lock();
  ZINScriptEngine::SetErrorSink([](const std::string& text) {
    fputs(text.c_str(), stderr);
    fflush(stderr);
    ::ExitProcess(3);
  });
  lua_State* L = e.State();
  std::wstring file = argv[1];
  std::wstring dir = file.substr(0, file.find_last_of(L"\\/") + 1);
  std::string path = zin::WideToUtf8(dir) + "?.lua";
  lua_getglobal(L, "package");
  lua_pushstring(L, path.c_str());
  lua_setfield(L, -2, "path");
  lua_pop(L, 1);
  lua_newtable(L);
  for (int i = 0; i < argc; ++i) {
    std::string a = zin::WideToUtf8(argv[i]);
    lua_pushstring(L, a.c_str());
    lua_rawseti(L, -2, i - 1);
  }
  lua_setglobal(L, "arg");

  std::string chunk;
  if (!ReadFile(file, &chunk)) {
    fwprintf(stderr, L"cannot read %ls\n", file.c_str());
    return 2;
  }
  std::string name = "@" + zin::WideToUtf8(file);
  lua_pushcfunction(L, Traceback);
  if (luaL_loadbufferx(L, chunk.data(), chunk.size(), name.c_str(), "t") != LUA_OK) {
    fprintf(stderr, "%s\n", lua_tostring(L, -1));
    return 2;
  }
  if (lua_pcall(L, 0, 1, -2) != LUA_OK) {
    fprintf(stderr, "%s\n", lua_tostring(L, -1));
    fflush(stderr);
    return 3;
  }
  fflush(stdout);
  // Only a number is a result: a chunk that returns nothing (or a text) has
  // not said that it passed.
  if (lua_type(L, -1) != LUA_TNUMBER) {
    fprintf(stderr, "%s returned %s, not a number\n", name.c_str() + 1, luaL_typename(L, -1));
    return 2;
  }
  // The exit status keeps only the low byte: 256 failures would read as 0.
  lua_Number n = lua_tonumber(L, -1);
  if (!(n >= 0 && n <= 255) || n != static_cast<int>(n)) {
    fprintf(stderr, "%s returned %.14g, not an exit code; exit code 255\n", name.c_str() + 1, n);
    return 255;
  }
  return static_cast<int>(n);
}
