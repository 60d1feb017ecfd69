-- Lua_RegSvr32 and Lua_RegistDll with the test COM servers (key HKCU\Software\ZinTest\TestCom).
local T = require "testlib"

local TB = "D:\\tests\\"
local scratch = T.scratch("reg32")
local dll = TB .. "testcom.dll"
local regonly = TB .. "testcom_regonly.dll"
local key = "Software\\ZinTest\\TestCom"

local function run(cmd)
  local _, _, code = os.execute(cmd)
  return code
end
local function registered() return Lua_RegQuery("HKCU", key, "Server") end
-- Only this host's own: install tests may run regsvr32 in the prefix meanwhile.
local function regsvr32_count() return run(TB .. "proccount.exe regsvr32.exe --under luahost.exe") end
-- regsvr32 runs on its own: wait for the key (bounded, about 20 s).
local function wait_registered()
  for _ = 1, 100 do
    if registered() then return true end
    run(TB .. "dummy.exe --sleep 200")
  end
  return false
end

Lua_RegDel("HKCU", key)

T.case("in-process registration", function()
  T.eq(Lua_RegSvr32(dll, true), true, "register")
  T.eq(registered(), dll, "key written by DllRegisterServer")
  T.eq(Lua_RegSvr32(dll), true, "a missing flag unregisters")
  T.eq(registered(), nil, "key removed by DllUnregisterServer")
  -- The entry fails now: the key is already gone.
  T.eq(Lua_RegSvr32(dll, false), false, "failing entry")
  T.eq(Lua_RegSvr32(dll, 0), true, "0 is a true flag")
  T.eq(Lua_RegSvr32(dll, false), true, "unregister")
end)

T.table("entry lookup and loading", {
  { name = "no unregister entry", path = regonly, flag = false, want = false },
  { name = "register entry", path = regonly, flag = true, want = true },
  { name = "system DLL without entries", path = "C:\\windows\\system32\\kernel32.dll", flag = true, want = false },
  { name = "missing DLL", path = scratch .. "\\missing.dll", flag = true, want = false },
  { name = "not a DLL", path = TB .. "shell\\res_numeric.txt", flag = true, want = false },
  { name = "a folder", path = scratch, flag = true, want = false },
  { name = "no path", path = nil, flag = true, want = false },
}, function(c)
  T.eq(Lua_RegSvr32(c.path, c.flag), c.want, "result")
end)
T.eq(Lua_RegSvr32(), false, "no arguments")
Lua_RegDel("HKCU", key)

T.case("a server's imports come from its own folder, not the installer's", function()
  local alone, both = scratch .. "\\alone", scratch .. "\\both"
  os.execute('mkdir "' .. alone .. '" "' .. both .. '"')
  run(string.format('copy /y %stestcom_dep.dll "%s\\" >nul', TB, alone))
  run(string.format('copy /y %stestcom_dep.dll "%s\\" >nul', TB, both))
  run(string.format('copy /y %stestdep.dll "%s\\" >nul', TB, both))
  -- testdep.dll also lies beside the host (D:\tests), which must not count.
  T.eq(Lua_RegSvr32(alone .. "\\testcom_dep.dll", true), false, "import only in the host's folder")
  T.eq(registered(), nil, "nothing registered")
  T.eq(Lua_RegSvr32(both .. "\\testcom_dep.dll", true), true, "import beside the server")
  T.eq(registered(), both .. "\\testcom_dep.dll", "registered")
  Lua_RegDel("HKCU", key)
end)

T.case("regsvr32 on a missing DLL starts nothing", function()
  T.eq(regsvr32_count(), 0, "none running before")
  -- Without /s a started regsvr32 would stay with its error box.
  T.eq(Lua_RegistDll(scratch .. "\\missing.dll", ""), false, "missing DLL")
  T.eq(Lua_RegistDll(nil, "/s"), false, "no path")
  T.eq(Lua_RegistDll(), false, "no arguments")
  T.eq(regsvr32_count(), 0, "none started")
end)

T.case("regsvr32 registers the test DLL", function()
  T.eq(Lua_RegistDll(dll, "/s", "ignored"), true, "started")
  T.ok(wait_registered(), "key appears")
  T.eq(registered(), dll, "registered path")
  Lua_RegDel("HKCU", key)
end)

T.case("regsvr32 comes from the system folder, not the installer's folder", function()
  -- A copy of the host in a folder with a planted regsvr32.exe that does nothing.
  local app = scratch .. "\\app"
  os.execute('mkdir "' .. app .. '"')
  T.eq(run(string.format('copy /y %sluahost.exe "%s\\luahost.exe" >nul', TB, app)), 0, "copy host")
  T.eq(run(string.format('copy /y %sdummy.exe "%s\\regsvr32.exe" >nul', TB, app)), 0, "plant")
  T.write(app .. "\\snippet.lua", string.format(
    'return Lua_RegistDll(%q, "/s") and 0 or 1', dll))
  local mark = app .. "\\planted.txt"
  T.eq(run(string.format('set "ZIN_DUMMY_MARK=%s" && cd /d "%s" && luahost.exe "%s\\snippet.lua"',
                         mark, app, app)), 0, "started")
  T.ok(wait_registered(), "the system regsvr32 registered the DLL")
  T.eq(T.read(mark), nil, "the planted program never ran")
  local probe = app .. "\\probe.txt"
  run(string.format('set "ZIN_DUMMY_MARK=%s" && "%s\\regsvr32.exe" /s x', probe, app))
  T.ok(T.read(probe), "the planted program leaves a mark when it runs")
  Lua_RegDel("HKCU", key)
end)

return T.done()
