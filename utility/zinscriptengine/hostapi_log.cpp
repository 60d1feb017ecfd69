// Lua_Logout: a script's line to the debug output and the daily log.
#include "cvybaselog.h"
#include "hostapi.h"
#include "hostargs.h"
#include "strconv.h"

namespace {

int Lua_Logout(lua_State* L) {
  std::wstring text = zin::host::TextArg(L, 1);
  zin::DebugRecord(L"%s", text);
  ZIN_LOG("log:{}", zin::WideToAnsi(text));
  return 0;
}

}  // namespace

const HostFunction kLogApi[] = {{"Lua_Logout", Lua_Logout}, {nullptr, nullptr}};
