-- Folder queries never create a folder: a CSIDL number that carries the
-- create flag (0x8000) made the shell create it (the host API fuzzer found a
-- folder "::{21EC2020-...}" made in the system folder that way).
local T = require "testlib"

local burn = Lua_ExpandEnv("%LOCALAPPDATA%") .. "\\Microsoft\\Windows\\Burn\\Burn"
T.table("create flag is not passed on", {
  {name = "CD burning folder", csidl = 0x3B},
  {name = "negative number with the flag", csidl = -869117 - 3 + 0x3B},
}, function(c)
  Lua_DelFileRecursive(burn)
  T.eq(Lua_PathFileExists(burn), false, "folder absent before")
  T.eq(Lua_RegVarByCSIDL("ZTBURN", c.csidl + (c.csidl > 0 and 0x8000 or 0)), false, "no such folder")
  T.eq(Lua_PathFileExists(burn), false, "still absent")
end)
T.case("existing folders are still found with the flag", function()
  T.eq(Lua_RegVarByCSIDL("ZTDESK", 16 + 0x8000), true, "desktop")
  T.ok(Lua_ExpandEnv("%ZTDESK%"):find("Desktop", 1, true) ~= nil, "desktop path")
end)
return T.done()
