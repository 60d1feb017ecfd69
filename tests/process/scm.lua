-- Lua_SCM on dummy services of this run. Run by scm.sh:
--   luahost scm.lua SERVICE BADSERVICE MARKFILE
-- SERVICE starts slowly (START_PENDING first); BADSERVICE names a missing program.
local T = require "testlib"
local svc, bad, mark = arg[1], arg[2], arg[3]

local function state(name)
  local p = io.popen("sc query " .. name)
  local out = p:read("*a")
  p:close()
  return tonumber(out:match("STATE%s*:%s*(%d+)"))
end

T.case("start and stop", function()
  T.eq(state(svc), 1, "stopped at first")
  T.eq(Lua_SCM(svc, "Start"), true, "Start")
  T.eq(state(svc), 4, "running once the call returns")
  T.eq(Lua_SCM(svc, "START"), true, "start while running")
  T.eq(Lua_SCM(svc, "stop"), true, "stop")
  T.eq(state(svc), 1, "stopped once the call returns")
  T.eq(Lua_SCM(svc, "Stop"), true, "stop while stopped")
  local m = T.read(mark) or ""
  T.ok(m:find("^start %d+\nstop %d+\n$"), "service ran once: " .. m)
end)

T.case("failures", function()
  T.eq(Lua_SCM(svc, "pause"), false, "unknown command word")
  T.eq(Lua_SCM(svc, ""), false, "empty command word")
  T.eq(Lua_SCM("zt_no_such_service_" .. svc, "start"), true, "missing service")
  T.eq(Lua_SCM("zt_no_such_service_" .. svc, "pause"), true, "missing service, any word")
  T.eq(Lua_SCM(bad, "start"), false, "program of the service is missing")
  T.eq(state(svc), 1, "still stopped")
end)

return T.done()
