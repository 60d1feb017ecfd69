-- Produces the debug-output records of the registry and shell functions
-- (checked by records.sh). arg[1]: a scratch folder (D:\...).
local dir = arg[1]
local key = "Software\\ZinTest\\Records"
Lua_RegAdd("HKCU", key, "v", "REG_SZ", "x", true)
Lua_RegDel("HKCU", key, "v")
Lua_RegDel("hkcu", key)
Lua_RegDel("HKCU", key .. "\\missing")
Lua_RegDel("HKCU", key)
Lua_RegVarByCSIDL("ZT", 9999)
Lua_CreateShortcut("D:\\tests\\dummy.exe", dir .. "\\a.lnk")
Lua_CreateShortcut("D:\\tests\\dummy.exe", "")
Lua_RegSvr32(dir .. "\\missing.dll", true)
Lua_RegSvr32("D:\\tests\\shell\\res_numeric.txt", true)
Lua_RegistDll(dir .. "\\missing.dll", "/s")
Lua_ExtractResource("LUA", "NOSUCH", dir .. "\\x")
Lua_ExtractResource("LUA", "UNINSTSCRIPT.LUAC", dir .. "\\no\\x")
return 0
