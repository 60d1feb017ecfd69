-- Run by drives.sh in a throwaway prefix:
--   luahost drives.lua LETTER   Lua_GetDriverInstallPath proposes LETTER's folder
--   luahost drives.lua exit     Lua_ExitWindows(2, 0) is accepted
local T = require "testlib"
local mode = arg[1]
if mode == "exit" then
  T.case("ExitWindows", function()
    T.eq(Lua_ExitWindows(2, 0), true, "restart request accepted")
  end)
else
  T.case("GetDriverInstallPath " .. mode, function()
    local pf = os.getenv("ProgramFiles") .. "\\"
    T.eq(pf:sub(1, 3), "C:\\", "the program folder is on C:")
    T.eq(Lua_GetDriverInstallPath(), mode .. pf:sub(2), "proposed folder")
  end)
end
return T.done()
