-- Lua_GetOSVersion on the Windows version the prefix plays. Run by winver.sh:
--   luahost winver.lua WANT
local T = require "testlib"
local want = tonumber(arg[1])
T.case("major version", function()
  T.eq(Lua_GetOSVersion(), want, "GetVersion's major version")
end)
T.case("scripts' system check", function()
  -- The install script refuses a system below major version 6 and turns file
  -- system redirection off above 5: both read the major version only.
  T.eq((Lua_GetOSVersion() or 0) >= 6, want >= 6, "accepted")
end)
return T.done()
