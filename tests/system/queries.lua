-- System queries in the 64-bit test prefix.
local T = require "testlib"

T.case("GetOSVersion", function()
  -- The test prefix plays Windows 7 (winver.sh runs the other versions).
  T.eq(Lua_GetOSVersion(), 6, "major version")
  T.eq(Lua_GetOSVersion("ignored", 1), 6, "arguments are ignored")
end)

T.case("IsWow64", function()
  T.eq(Lua_IsWow64(), true, "32-bit host in a 64-bit prefix")
end)

T.case("GetCommandLineArgv", function()
  local t = Lua_GetCommandLineArgv()
  T.eq(type(t), "table", "table")
  T.eq(#t, 2, "program and the Lua file")
  T.eq(t[1]:lower(), arg[-1]:lower(), "word 1 is the program")
  T.eq(t[2], arg[0], "word 2")
end)

T.case("GetDriverInstallPath", function()
  -- The test prefix's D: (the build folder) has no Program Files folder.
  T.eq(Lua_GetDriverInstallPath(), os.getenv("ProgramFiles") .. "\\", "expansion of %ProgramFiles%\\")
end)

return T.done()
