// T: the scripts' texts, from the same language tables as the host's.
#include <map>
#include <string>

#include "hostapi.h"
#include "portable/langtable.h"
#include "uitexts.h"

extern "C" {
#include <lauxlib.h>
}

const char kScriptTextName[] = "T";

// A key that is not text gives an empty text; values that are neither text
// nor numbers fill in as tostring gives them. Never raises.
int ScriptText(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) {
    lua_pushstring(L, "");
    return 1;
  }
  std::string text = zin::UiTextUtf8(lua_tostring(L, 1));
  if (lua_type(L, 2) == LUA_TTABLE) {
    std::map<std::string, std::string> values;
    lua_pushnil(L);
    while (lua_next(L, 2)) {
      if (lua_type(L, -2) == LUA_TSTRING) {
        size_t n = 0;
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, -2);
        const char* v = lua_pcall(L, 1, 1, 0) == LUA_OK ? lua_tolstring(L, -1, &n) : nullptr;
        values[lua_tostring(L, -3)] = v ? std::string(v, n) : std::string();
        lua_pop(L, 1);
      }
      lua_pop(L, 1);
    }
    text = zin::FillText(text, values);
  }
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}
