-- Minimal test helpers for Lua snippets run by luahost.exe.
-- local T = require "testlib"; T.eq(got, want, "what"); ...; return T.done()
local T = { failures = 0, checks = 0, name = "" }

local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end

local function fail(msg)
  T.failures = T.failures + 1
  io.stderr:write(string.format("FAIL [%s] %s\n", T.name, msg))
  io.stderr:write(debug.traceback("", 3), "\n")
end

function T.eq(got, want, what)
  T.checks = T.checks + 1
  if got ~= want then fail(string.format("%s: got %s, want %s", what or "value", show(got), show(want))) end
end

function T.ok(v, what)
  T.checks = T.checks + 1
  if not v then fail(what or "expected a true value") end
end

-- Compares every returned value: T.same({f(...)}, {1, nil, "x"}, n, "what")
function T.same(got, want, n, what)
  for i = 1, n do T.eq(got[i], want[i], string.format("%s [%d]", what or "result", i)) end
end

-- Runs fn(args...) for each row of cases: T.table("name", cases, function(case) ... end)
function T.table(name, cases, fn)
  for i, c in ipairs(cases) do
    T.name = string.format("%s #%d%s", name, i, c.name and (" " .. c.name) or "")
    local ok, err = pcall(fn, c)
    if not ok then fail("error: " .. tostring(err)) end
  end
  T.name = ""
end

function T.case(name, fn)
  T.name = name
  local ok, err = pcall(fn)
  if not ok then fail("error: " .. tostring(err)) end
  T.name = ""
end

-- Reads a whole file (binary), or nil.
function T.read(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local s = f:read("*a")
  f:close()
  return s
end

function T.write(path, data)
  local f = assert(io.open(path, "wb"))
  f:write(data)
  f:close()
end

-- A fresh scratch folder for this test run under the prefix's C: drive.
function T.scratch(tag)
  local base = os.getenv("TEMP") or "C:\\windows\\temp"
  local dir = string.format("%s\\zt_%s_%d_%d", base, tag or "t", os.time(), math.random(1, 1e9))
  os.execute('mkdir "' .. dir .. '" >nul 2>nul')
  return dir
end

-- The test's result: its number of failures. A file that made no check has
-- tested nothing, which is a failure too.
function T.done()
  if T.checks == 0 then
    T.name = ""
    fail("no checks were made")
  end
  io.stdout:write(string.format("%d checks, %d failures\n", T.checks, T.failures))
  return T.failures
end

return T
