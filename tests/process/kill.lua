-- Finding and ending processes: Lua_TaskKill, Lua_KillAllTaskByName,
-- Lua_GetProcessId, Lua_GetImagePathByPid of a dead id. Every process here is a
-- copy of dummy.exe under a name of this run, so parallel tests never meet.
local T = require "testlib"
local TB = "D:\\tests"
local dir = T.scratch("kill")
local tag = tostring(os.time() % 100000) .. tostring(math.random(100, 999))

local function sleep(ms) os.execute(TB .. "\\dummy.exe --sleep " .. ms) end

-- A copy of dummy.exe named zk<tag>_<name>.exe; returns its file name and path.
local function program(name)
  local file = string.format("zk%s_%s.exe", tag, name)
  local path = dir .. "\\" .. file
  T.write(path, T.read(TB .. "\\dummy.exe"))
  return file, path
end

local function ids(name) local r = {Lua_GetProcessId(name)} if r[1] == -1 then return {} end return r end

local function start(path, args)
  assert(Lua_ShellExec(path, args), "start " .. path)
end

local function wait_window(cls)
  assert(os.execute(TB .. "\\uidriver.exe wait " .. cls .. " --timeout 15"), "window " .. cls)
end

-- True once fn() is true, polling for up to 5 s.
local function eventually(fn)
  for _ = 1, 50 do if fn() then return true end sleep(100) end
  return false
end

local function log_has(path, line)
  local s = T.read(path) or ""
  for l in s:gmatch("[^\r\n]+") do if l == line then return true end end
  return false
end

-- A window that ignores WM_CLOSE receives the messages; other processes are ended.
local wfile, wpath = program("win")
local wcls = "ZtKillW" .. tag
local wlog = dir .. "\\win.log"
start(wpath, string.format("--window %s --ignore-close --log %s --exit 7", wcls, wlog))
wait_window(wcls)

T.case("by id with a window class: default message posted, process ended", function()
  local file, path = program("byid")
  start(path, "--window ZtKillV1" .. tag)
  wait_window("ZtKillV1" .. tag)
  local pid = ids(file)[1]
  T.ok(pid, "victim started")
  T.eq(Lua_TaskKill(pid, wcls), true, "result")
  T.eq(#ids(file), 0, "victim ended")
  sleep(200)
  T.ok(log_has(wlog, "274 61536 0"), "WM_SYSCOMMAND/SC_CLOSE posted to the class window")
end)

T.case("by name (other letter case) with class and message values", function()
  local file, path = program("byname")
  start(path, "--window ZtKillV2" .. tag)
  wait_window("ZtKillV2" .. tag)
  T.eq(#ids(file), 1, "victim started")
  T.eq(Lua_TaskKill(file:upper(), wcls, 1029, 7, "8"), true, "result")
  T.eq(#ids(file), 0, "victim ended")
  sleep(200)
  T.ok(log_has(wlog, "1029 7 8"), "message, wParam and lParam posted")
  -- -1 as an unsigned argument is 4294967295.
  T.eq(Lua_TaskKill(file, wcls, 1030, -1, 0), true, "no such process any more")
  sleep(200)
  T.ok(log_has(wlog, "1030 4294967295 0"), "wParam -1 taken modulo 2^32")
end)

T.case("a window that ignores WM_CLOSE is terminated", function()
  T.eq(Lua_TaskKill(wfile), true, "result")
  T.eq(#ids(wfile), 0, "ended")
  T.ok(not log_has(wlog, "exit 7"), "terminated, did not end by itself")
end)

T.case("a window that closes itself is never terminated", function()
  local file, path = program("selfclose")
  local cls = "ZtKillC" .. tag
  local log = dir .. "\\selfclose.log"
  start(path, string.format("--window %s --log %s --exit 7", cls, log))
  wait_window(cls)
  T.eq(Lua_TaskKill(file), true, "result")
  T.eq(#ids(file), 0, "ended")
  T.ok(log_has(log, "274 61536 0"), "SC_CLOSE posted by the process ender")
  T.ok(log_has(log, "16 0 0"), "WM_CLOSE posted by the process ender")
  T.ok(log_has(log, "exit 7"), "ended by itself with its own exit code")
end)

T.case("two processes with one name", function()
  local file, path = program("two")
  for i = 1, 2 do
    start(path, "--window ZtKillT" .. i .. tag)
    wait_window("ZtKillT" .. i .. tag)
  end
  local both = {Lua_GetProcessId(file:upper())}
  T.eq(#both, 2, "both ids returned")
  T.ok(both[1] ~= both[2], "distinct ids")
  T.eq(#{Lua_GetProcessId("ignored.exe", file)}, 2, "the last value is the name")
  T.eq(Lua_KillAllTaskByName(file), true, "result")
  local left = ids(file)
  T.eq(#left, 1, "only one process ended")
  T.eq(left[1], both[2], "the first in snapshot order was ended")
  -- Wine keeps an ended process's object for a moment after it ends.
  T.ok(eventually(function() return select("#", Lua_GetImagePathByPid(both[1])) == 0 end),
       "dead id gives no value")
  -- A numeric string is an id, not a name.
  T.eq(Lua_TaskKill(tostring(left[1])), true, "end the second by id text")
  T.eq(#ids(file), 0, "second ended")
end)

T.case("no such process", function()
  local none = "zk" .. tag .. "_none.exe"
  T.same({Lua_GetProcessId(none)}, {-1}, 1, "GetProcessId")
  T.eq(select("#", Lua_GetProcessId(none)), 1, "one value")
  T.eq(Lua_TaskKill(none), true, "TaskKill")
  T.eq(Lua_TaskKill(none, "ZtNoSuchClass" .. tag), true, "TaskKill with a class of no window")
  T.eq(Lua_KillAllTaskByName(none), true, "KillAllTaskByName")
  T.eq(Lua_TaskKill(4000000000), true, "id of no process")
end)

T.case("no arguments (an empty name matches no process)", function()
  T.same({Lua_GetProcessId()}, {-1}, 1, "GetProcessId")
  T.eq(select("#", Lua_GetImagePathByPid()), 0, "GetImagePathByPid")
  T.eq(Lua_TaskKill(), true, "TaskKill")
  T.same({Lua_GetProcessId("")}, {-1}, 1, "GetProcessId of the empty name")
  T.eq(Lua_KillAllTaskByName(), true, "KillAllTaskByName")
  T.eq(Lua_EnablePrivilege(), false, "EnablePrivilege")
  T.eq(Lua_Exec(), false, "Exec")
  T.eq(Lua_ShellExec(), false, "ShellExec")
  T.eq(Lua_SCM(), false, "SCM")
end)

T.case("privileges", function()
  T.eq(Lua_EnablePrivilege("SeDebugPrivilege", true), true, "enable")
  T.eq(Lua_EnablePrivilege("ignored", "SeDebugPrivilege", false), true, "last two values")
  T.eq(Lua_EnablePrivilege("SeNoSuchPrivilege", true), false, "unknown name")
end)

return T.done()
