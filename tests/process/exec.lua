-- Lua_Exec, Lua_ExplorerExec, Lua_ShellExec. Run by exec.sh:
--   luahost exec.lua SCRATCH SCHEME
-- SCRATCH holds a planted explorer.exe and cmd.exe (dummies that append their
-- command line to %ZIN_DUMMY_MARK%, as every dummy started here does); SCHEME
-- is a URL scheme whose handler is a recording dummy.
local T = require "testlib"
local S, scheme = arg[1], arg[2]
local TB = "D:\\tests"
local marks = os.getenv("ZIN_DUMMY_MARK")

local function sleep(ms) os.execute(TB .. "\\dummy.exe --sleep " .. ms) end
local function eventually(fn)
  for _ = 1, 50 do if fn() then return true end sleep(100) end
  return false
end
local function copy(name)
  local p = S .. "\\" .. name
  T.write(p, T.read(TB .. "\\dummy.exe"))
  return p
end
local function ids(name) local r = {Lua_GetProcessId(name)} if r[1] == -1 then return {} end return r end
local function text(path) return (T.read(path) or ""):gsub("\r?\n$", "") end
local function marked(pattern)
  return eventually(function() return (T.read(marks) or ""):find(pattern, 1, true) ~= nil end)
end

T.table("missing target", {
  {verb = "taskbarunpin", want = true},
  {verb = "TaskbarUnpin", want = true},
  {verb = "STARTUNPIN", want = true},
  {verb = "open", want = false},
  {verb = "startpin", want = false},
  {verb = nil, want = false},
}, function(c)
  T.eq(Lua_Exec(S .. "\\missing.exe", c.verb), c.want, tostring(c.verb))
end)

T.case("missing target: the record names the expanded path", function()
  T.eq(Lua_Exec("%TEMP%\\zt_exec_missing.exe", "open"), false, "result")
  T.write(S .. "\\expected_missing.txt", os.getenv("TEMP") .. "\\zt_exec_missing.exe")
end)

T.case("pin verbs succeed whatever the shell says", function()
  local f = S .. "\\doc.ztnone"
  T.write(f, "x")
  T.eq(Lua_Exec(f, "open"), false, "no handler for the file: the shell fails")
  T.eq(Lua_Exec(f, "startpin"), true, "startpin")
  T.eq(Lua_Exec(f, "Taskbarpin"), true, "Taskbarpin")
  T.eq(Lua_Exec(f, nil, "", true), false, "wait path reports the shell's failure")
end)

T.case("wait: hidden, in the program's folder, returns after it ends", function()
  local p = copy("zte_wait.exe")
  T.eq(Lua_Exec(p, nil, "--sleep 1500 --startinfo " .. S .. "\\wait.txt", true), true, "result")
  T.eq(#ids("zte_wait.exe"), 0, "program ended before the call returned")
  T.eq(text(S .. "\\wait.txt"), "show=0 cwd=" .. S, "started hidden in its folder")
end)

T.case("open without waiting: shown normally, parameters passed", function()
  local p = copy("zte_open.exe")
  T.eq(Lua_Exec(p, "open", "--startinfo " .. S .. "\\open.txt"), true, "result")
  T.ok(eventually(function() return T.read(S .. "\\open.txt") end), "program ran")
  T.eq(text(S .. "\\open.txt"), "show=1 cwd=" .. S, "shown normally in its folder")
end)

T.case("program path is expanded; empty verb is the default verb", function()
  copy("zte_env.exe")
  T.eq(Lua_Exec("%ZT_EXEC_DIR%\\zte_env.exe", "", "--startinfo " .. S .. "\\env.txt"), true, "result")
  T.ok(eventually(function() return T.read(S .. "\\env.txt") end), "program ran")
  T.eq(text(S .. "\\env.txt"), "show=1 cwd=" .. S, "folder of the expanded path")
end)

T.case("a URL passes no parameters", function()
  local url = scheme .. ":hello/%ZT_EXEC_DIR%"
  T.eq(Lua_Exec(url, "open", "--zt-params-not-passed", false), true, "result")
  T.ok(eventually(function() return T.read(S .. "\\url.txt") end), "handler ran")
  local got = text(S .. "\\url.txt")
  T.ok(got:find(scheme .. ":hello/", 1, true), "handler got the URL: " .. got)
  T.ok(not got:find("--zt-params-not-passed", 1, true), "no parameters: " .. got)
end)

T.case("through explorer", function()
  local p = copy("zte_exp1.exe")
  T.eq(Lua_Exec(p, nil, "", false, true), true, "Lua_Exec with the explorer flag")
  T.ok(marked("zte_exp1.exe"), "program started by explorer")
  p = copy("zte_exp2.exe")
  T.eq(Lua_ExplorerExec(p, ""), true, "Lua_ExplorerExec")
  T.ok(marked("zte_exp2.exe"), "program started by explorer")
  -- The launch line goes through the ANSI code page (936 here). exec.sh made
  -- the file (Lua's io.open takes ANSI names).
  p = S .. "\\zte_探索.exe"
  T.eq(Lua_ExplorerExec(p, ""), true, "Chinese program name")
  T.ok(marked("zte_探索.exe"), "program with a Chinese name started by explorer")
end)

T.case("ShellExec: hidden, no wait, system programs from the system folder", function()
  local p = copy("zte_sh.exe")
  T.eq(Lua_ShellExec(p, "--sleep 300 --startinfo " .. S .. "\\sh.txt"), true, "result")
  T.eq(#ids("zte_sh.exe"), 1, "returned while the program runs")
  T.ok(eventually(function() return T.read(S .. "\\sh.txt") end), "program ran")
  T.ok(text(S .. "\\sh.txt"):find("^show=0 "), "hidden")
  T.eq(Lua_ShellExec("cmd.exe", "/C echo zt-cmd-ran> " .. S .. "\\cmd.txt"), true, "cmd.exe")
  T.ok(eventually(function() return (T.read(S .. "\\cmd.txt") or ""):find("zt-cmd-ran", 1, true) end),
       "the system's cmd.exe ran")
  T.eq(Lua_ShellExec(S .. "\\missing.exe", ""), false, "missing file (no error box)")
end)

return T.done()
