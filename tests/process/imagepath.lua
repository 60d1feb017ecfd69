-- Lua_GetImagePathByPid in drive-letter form, and privilege records. Run by
-- imagepath.sh from a host copy on C:   luahost imagepath.lua HOSTNAME HOSTPATH SCRATCH
local T = require "testlib"
local host, host_path, S = arg[1], arg[2], arg[3]
local TB = "D:\\tests"

T.case("own process: the module path", function()
  local own = {Lua_GetProcessId(host)}
  T.eq(#own, 1, "one host process")
  local want = Lua_GetModuleFileName and Lua_GetModuleFileName() or host_path
  T.eq(want, host_path, "module path")
  T.eq(Lua_GetImagePathByPid(own[1]), want, "image path of the host")
  T.eq(Lua_GetImagePathByPid("ignored", tostring(own[1])), want, "the last value is the id")
end)

T.case("a program on D: (a folder link)", function()
  local p = S .. "\\zti_d.exe"
  T.write(p, T.read(TB .. "\\dummy.exe"))
  local cls = "ZtImg" .. os.time()
  T.eq(Lua_ShellExec(p, "--window " .. cls), true, "started")
  T.ok(os.execute(TB .. "\\uidriver.exe wait " .. cls .. " --timeout 15"), "window")
  local id = Lua_GetProcessId("zti_d.exe")
  T.eq(Lua_GetImagePathByPid(id), p, "drive-letter path on D:")
  T.eq(Lua_TaskKill(id), true, "ended")
end)

T.case("privilege failures", function()
  T.eq(Lua_EnablePrivilege("SeNoSuchPrivilege", true), false, "unknown privilege")
  T.eq(Lua_EnablePrivilege("SeShutdownPrivilege", true), true, "known privilege")
end)

return T.done()
