-- Machine-wide writes land in the 32-bit view and are removed again.
local T = require "testlib"

local base = string.format("Software\\ZinTest\\RegHKLM_%d_%d", os.time(), math.random(1, 1e9))

T.case("HKLM round trip", function()
  T.eq(Lua_RegAdd("HKLM", base .. "\\a\\b", "v", "REG_SZ", "machine", true), true, "add")
  T.eq(Lua_RegAdd("HKLM", base, "n", "REG_DWORD", 7, true), true, "add dword")
  T.eq(Lua_RegQuery("HKLM", base .. "\\a\\b", "v"), "machine", "query")
  T.eq(Lua_RegQuery("HKLM", base, "n"), 7, "query dword")
  local rest = base:gsub("^Software\\", "")
  local _, _, code = os.execute('D:\\tests\\regtool.exe has64 "HKLM\\Software\\Wow6432Node\\' .. rest .. '"')
  T.eq(code, 0, "below Wow6432Node in the 64-bit view")
  _, _, code = os.execute('D:\\tests\\regtool.exe has64 "HKLM\\' .. base .. '"')
  T.eq(code, 1, "not in the 64-bit software key")
  T.eq(Lua_RegDel("HKLM", base), true, "delete tree")
  T.eq(Lua_RegQuery("HKLM", base, "n"), nil, "gone")
end)

return T.done()
