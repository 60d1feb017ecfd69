// Host API group: http.
#include <string>

#include "cvybaselog.h"
#include "hostapi.h"
#include "hostargs.h"
#include "http/chttpclient.h"

namespace {

using zin::host::BoolResult;

// The bytes of a text argument as Lua holds them (a number in its text form),
// up to the first zero byte; anything else the empty text.
std::string ByteArg(lua_State* L, int idx) {
  const char* s = lua_tolstring(L, idx, nullptr);
  return s ? std::string(s) : std::string();
}

// Lua_HttpPost(url, body): one JSON POST; true when the exchange completed.
int Lua_HttpPost(lua_State* L) {
  std::string url = ByteArg(L, 1);
  std::string body = ByteArg(L, 2);
  if (url.empty()) return BoolResult(L, false);
  std::string response;
  int code = zin::CHttpClient::Post(url, body, &response);
  zin::DebugRecord(L"Post Url code: %d", code);
  return BoolResult(L, code == 0);
}

}  // namespace

const HostFunction kHttpApi[] = {{"Lua_HttpPost", Lua_HttpPost}, {nullptr, nullptr}};
