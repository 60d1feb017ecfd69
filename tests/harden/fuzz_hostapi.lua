-- Host API argument fuzzer, run by luahost.exe in a throwaway prefix:
--   luahost fuzz_hostapi.lua SEED CALLS SANDBOX DUMMY NOPDLL PORT LOG
-- Calls every Lua_ host function (but the ones that end the process or launch
-- through the shell), every RawBuffer method, the string metamethods and the
-- bridge's Load/Get/UnLoad with random argument types and values. Effects stay
-- inside SANDBOX by construction: every path argument is built under it (or is
-- relative to it, the current directory), registry keys only below
-- HKCU\Software\ZinFuzz, processes only DUMMY, registration only NOPDLL, HTTP
-- only 127.0.0.1:PORT. Host functions must never raise a script error; buffer
-- methods only their out-of-block error, New only the memory error, native
-- calls only "unknow argument type". Each call is written to LOG before it is
-- made, so the last line names a call that crashed. Returns the findings.
local SEED = tonumber(arg[1]) or 1
local CALLS = tonumber(arg[2]) or 1000
local SB = assert(arg[3], "sandbox")
local DUMMY = assert(arg[4], "dummy")
local NOPDLL = assert(arg[5], "nopdll")
local PORT = tonumber(arg[6]) or 1
local LOGPATH = assert(arg[7], "log")

-- ---- seeded generator (Park-Miller, exact in doubles) -------------------------
local state = SEED % 2147483646 + 1
local function rnd()
  state = (state * 16807) % 2147483647
  return state
end
local function rint(n) return rnd() % n + 1 end
-- pick({...}) takes NIL for nil (a nil would end the list).
local NIL = {}
local function pick(t)
  local v = t[rint(#t)]
  if v == NIL then return nil end
  return v
end
local function chance(pct) return rnd() % 100 < pct end

-- ---- natives for the sandbox's upkeep (fixed calls) ---------------------------
local k32 = assert(DllManager.Load("kernel32.dll"))
local function bind(name, ret) return assert(k32:Get(name, ret or "int")) end
local SetCurrentDirectoryW = bind("SetCurrentDirectoryW")
local CreateDirectoryW = bind("CreateDirectoryW")
local SetEnvironmentVariableW = bind("SetEnvironmentVariableW")
local lstrlenW = bind("lstrlenW")
local function W(s) return WString.New(nil, s) end

local function keep_sandbox()
  CreateDirectoryW(W(SB), nil)
  CreateDirectoryW(W(SB .. "\\f"), nil)
  CreateDirectoryW(W(SB .. "\\tmp"), nil)
  SetCurrentDirectoryW(W(SB))
  local f = io.open(SB .. "\\f\\data.txt", "wb")
  if f then f:write("zinfuzz data\r\n") f:close() end
end
SetEnvironmentVariableW(W("ZINFUZZ"), W(SB))
SetEnvironmentVariableW(W("TEMP"), W(SB .. "\\tmp"))
SetEnvironmentVariableW(W("TMP"), W(SB .. "\\tmp"))
keep_sandbox()

-- ---- values ---------------------------------------------------------------------
-- Lower-case letters only (no registry root name), digits, CJK, bytes that are
-- no UTF-8; never a path separator, '.', ':', '%' or '_'.
local CHARS = {}
for c = 97, 122 do CHARS[#CHARS + 1] = string.char(c) end
for c = 48, 57 do CHARS[#CHARS + 1] = string.char(c) end
for _, c in ipairs({" ", "中", "文", "é", "€", "\255", "\192", "\128"}) do CHARS[#CHARS + 1] = c end
local LENGTHS = {0, 1, 2, 3, 5, 8, 16, 100, 259, 260, 261, 5000}

local function junk(n)
  n = n or pick(LENGTHS)
  local t = {}
  for i = 1, n do t[i] = CHARS[rint(#CHARS)] end
  if n > 0 and chance(3) then t[rint(n)] = "\0" end
  return table.concat(t)
end
local function name() return junk(rint(10)) end
-- A text that never reads as a number (for process and class positions).
local function word() return "zf" .. junk(rint(8)) end

local NUMBERS = {0, 1, -1, 0.5, 1.5, 2.5, -2.5, 7, 24, 77, 255, 256, 65535, 65536,
                 2147483647, 2147483648, -2147483648, -2147483649, 4294967295, 4294967296,
                 2 ^ 53, -2 ^ 53, 1e308, -1e308, math.huge, -math.huge, 0 / 0, 1e-300}
local function number()
  if chance(60) then return pick(NUMBERS) end
  return rint(2000000) - 1000000
end

local function rel()
  local p = name()
  if chance(30) then p = p .. "\\" .. name() end
  if chance(30) then p = p .. "." .. pick({"txt", "exe", "dll", "lnk", "tmp", "7z", ""}) end
  return p
end
-- A path that names the sandbox or something inside it, in many spellings.
local function spath()
  local k = rint(11)
  if k == 1 then return SB end
  if k == 2 then return SB .. "\\f\\data.txt" end
  if k == 3 then return "%ZINFUZZ%\\" .. rel() end
  if k == 4 then
    local total = pick({259, 260, 261, 5000})
    return SB .. "\\" .. string.rep("x", total - #SB - 1)
  end
  if k == 5 then return "%ZINFUZZ%\\" .. string.rep("y", pick({250, 259, 260, 300})) end
  if k == 6 then return rel() end
  if k == 7 then return SB .. "\\zd" .. rint(99) .. "\\..\\" .. rel() end
  if k == 8 then return SB .. "\\" .. rel() .. "\\" end
  if k == 9 then return SB .. "\\\\" .. rel() end
  if k == 10 then return SB .. "/" .. rel() end
  return SB .. "\\" .. rel()
end

-- Script callbacks; some make a further random call (at most one level deep)
-- while the host function that calls them back is in the middle of its work.
local run_call
local depth = 0
local function make_callback()
  local results = {0, 1, -1, "x", NIL, {}, 1e300, 0 / 0, true}
  local r = pick(results)
  if chance(30) then
    return function()
      if depth == 0 then
        depth = 1
        run_call(nil)
        depth = 0
      end
      return r
    end
  end
  return function() return r end
end

-- Objects shared by the calls (some of them get written into by the setters).
local buffers = {}
local function some_buffer()
  if #buffers < 8 or chance(20) then
    local b = RawBuffer.New(pick({1, 2, 3, 4, 7, 8, 16, 64, 1024}))
    buffers[(#buffers % 8) + 1] = b
    return b
  end
  return pick(buffers)
end
local function some_astring() return AString.New(pick({1, 4, 16, 300}), junk(rint(20))) end
local function some_wstring() return WString.New(pick({NIL, 1, 4, 16, 300}), junk(rint(20))) end
local pool_module = DllManager.Load("kernel32.dll")  -- written into freely, never unloaded
local RB = getmetatable(RawBuffer.New(1))  -- the buffer methods
local null_pointer = RB.OffsetGetAsPointer(nil, 0)
local thread = coroutine.create(function() end)

-- Any value. `pointers` allows a non-null light userdata (never as a buffer).
local function any(pointers)
  local k = rint(17)
  if k == 1 then return nil end
  if k == 2 then return chance(50) end
  if k <= 5 then return number() end
  if k <= 8 then return junk() end
  if k <= 10 then return spath() end
  if k == 11 then return chance(50) and {} or {1, "a", junk(3)} end
  if k == 12 then return make_callback() end
  if k == 13 then return some_buffer() end
  if k == 14 then return chance(50) and some_astring() or some_wstring() end
  if k == 15 then return chance(50) and pool_module or null_pointer end
  if k == 16 then
    if pointers then return RB.OffsetGetAsPointer(some_buffer(), 0) end
    return thread
  end
  return tostring(number())
end
local function nonstring()
  return pick({NIL, false, true, {}, make_callback(), some_buffer(), null_pointer, thread})
end

local K = {}
function K.any() return any(true) end
function K.path()
  if chance(85) then return spath() end
  if chance(50) then return nonstring() end
  return number()
end
function K.text() return chance(70) and (chance(50) and junk() or spath()) or any(true) end
function K.num() return chance(80) and number() or any(true) end
function K.falsy() return pick({NIL, false}) end
local dummy_pids = {}
function K.proc()
  local k = rint(8)
  if k == 1 then return "dummy.exe" end
  if k == 2 then return "DUMMY.EXE" end
  if k == 3 then return word() .. ".exe" end
  if k == 4 and #dummy_pids > 0 then return pick(dummy_pids) end
  if k == 5 then return "" end
  return nonstring()
end
function K.cls() return pick({NIL, "ZinFuzzWnd", word(), word()}) end
function K.svc() return pick({word(), "ZinFuzzSvc", "", NIL, 42}) end
function K.command() return pick({"start", "stop", "STOP", "Start", junk(), NIL, 1, ""}) end
function K.exe()
  return pick({DUMMY, SB .. "\\No_Such\\none.exe", NIL, false, {}, make_callback(),
               SB .. "\\No_Such\\" .. string.rep("n", pick({250, 300, 2000, 5000})) .. ".exe"})
end
local PARAMS = {"--exit 0", "--exit 7", "--sleep 200", "--sleep 100 --exit 3",
                "--window ZinFuzzWnd --sleep 1500"}
function K.params()
  return chance(60) and pick(PARAMS) or pick({NIL, "", junk(), junk(5000), 5, {}})
end
function K.verb()
  return pick({NIL, "open", "", "runas", "Startpin", "Startunpin", "Taskbarpin", "Taskbarunpin",
               junk(), 3})
end
function K.dll() return chance(50) and NOPDLL or K.path() end
function K.regopts()
  return pick({"/s", "/s /u", "/s /i", "/s /i:zf", "/s /n /i", "", "/u", junk(), NIL, 9})
end
function K.url()
  local base = "http://127.0.0.1:" .. PORT
  return pick({base .. "/" .. junk(rint(12)):gsub("[^%w]", "x"), base, base .. "/",
               "https://127.0.0.1:" .. PORT .. "/", "http://127.0.0.1:1/", "",
               nil, true, {}, base .. "/" .. string.rep("q", 5000)})
end
function K.envname() return pick({word(), "", NIL, 5, {}}) end
function K.res() return pick({"APP.7Z", "77", 77, "GLOBAL_VAR.LUAC", 7, junk(), number(), NIL}) end
function K.restype() return pick({"LUA", "_7Z", "24", 24, junk(), NIL, number()}) end
function K.hex()
  return chance(50) and junk() or (string.rep("0a1B", rint(10)) .. pick({"", "z", "1", "gg"}))
end
function K.regtype()
  return pick({"REG_SZ", "REG_EXPAND_SZ", "REG_DWORD", "REG_BINARY", "REG_MULTI_SZ", junk(), NIL, 4})
end
function K.regvalue() return chance(50) and K.hex() or K.text() end
function K.cb() return chance(70) and make_callback() or any(true) end

-- Registry root and key: a real root only with a key below the throwaway key.
local function regpair()
  if chance(70) then
    local key = "Software\\ZinFuzz"
    if chance(80) then key = key .. "\\" .. pick({name(), name() .. "\\" .. name(), junk(300), ""}) end
    return "HKCU", key
  end
  return pick({junk(), NIL, 5, "HKEY_CURRENT_USER", "hkcu", "", {}}), K.text()
end

-- ---- the calls -------------------------------------------------------------------
-- Each entry: name, function, argument list builder, and what error it may raise.
local function args_of(kinds, extra)
  return function()
    local a, n = {}, #kinds
    for i, k in ipairs(kinds) do a[i] = K[k]() end
    if chance(20) then n = rint(n + 1) - 1 end  -- fewer arguments
    if extra and chance(15) then
      for i = n + 1, n + rint(3) do a[i] = any(true) end
      n = n + 3
    end
    return a, n
  end
end
local function from_top(kind, max)
  return function()
    local n = rint(max + 1) - 1
    local a = {}
    for i = 1, n do a[i] = K[kind]() end
    return a, n
  end
end

-- An archive file in the sandbox: the test host's payload with random bytes
-- changed (names included, so an entry may try to leave the destination).
local archive
local function damaged_archive()
  if not archive then
    local p = SB .. "\\f\\base.7z"
    Lua_ExtractResource("_7Z", "APP.7Z", p)
    local f = io.open(p, "rb")
    archive = f and f:read("*a") or ""
    if f then f:close() end
    os.remove(p)
  end
  local bytes = {archive:byte(1, -1)}
  for _ = 1, pick({0, 1, 2, 4, 16}) do
    if #bytes > 0 then
      local i = rint(#bytes)
      bytes[i] = bit32.bxor(bytes[i], rint(255))
    end
  end
  local path = SB .. "\\f\\damaged.7z"
  local f = io.open(path, "wb")
  if f then
    for i = 1, #bytes, 4096 do f:write(string.char(table.unpack(bytes, i, math.min(i + 4095, #bytes)))) end
    f:close()
  end
  return path
end

local HOST = {
  {"Lua_UnCompress7z", function()
    local n = rint(6)
    local from_file = chance(40)
    local a = {}
    a[1] = from_file and (chance(60) and damaged_archive() or K.path()) or K.res()
    a[2] = chance(50) and pick({SB, SB .. "\\f", "%ZINFUZZ%\\f\\"}) or K.path()
    a[3] = from_file and true or pick({NIL, false, 1, "x"})
    a[4] = K.cb()
    a[5] = K.cb()
    return a, n
  end, weight = 300},
  {"Lua_RegSvr32", args_of({"dll", "any"}, true)},
  {"Lua_RegistDll", args_of({"dll", "regopts"}, true), weight = 15, loud = true},
  {"Lua_RegQuery", function()
    local r, k = regpair()
    return {r, k, K.text()}, rint(4) - 1
  end},
  {"Lua_RegAdd", function()
    local r, k = regpair()
    return {r, k, K.text(), K.regtype(), K.regvalue(), K.any()}, 6 - (chance(20) and rint(6) or 0)
  end},
  {"Lua_RegDel", function()
    local r, k = regpair()
    return {r, k, K.text()}, pick({0, 1, 2, 3, 3})
  end},
  {"Lua_CreateShortcut", args_of({"text", "path", "text", "text"}, true)},
  {"Lua_CreateDirectory", args_of({"path"}, true)},
  {"Lua_CopyFile", args_of({"path", "path"}, true)},
  {"Lua_MoveFile", args_of({"path", "path"}, true)},
  {"Lua_RenameFile", args_of({"path", "path"}, true)},
  {"Lua_DeleteFile", args_of({"path"}, true)},
  {"Lua_DeleteFileEx", args_of({"path"}, true)},
  {"Lua_Exec", args_of({"exe", "verb", "params", "falsy", "falsy"}), weight = 15, loud = true},
  {"Lua_TaskKill", args_of({"proc", "cls", "num", "num", "num"}, true)},
  {"Lua_SCM", args_of({"svc", "command"}, true)},
  {"Lua_RegVarByCSIDL", args_of({"envname", "num"}, true)},
  {"Lua_ExtractResource", args_of({"restype", "res", "path"}, true)},
  {"Lua_GetOSVersion", args_of({"any"}, true)},
  {"Lua_Logout", args_of({"text"}, true)},
  {"Lua_MsgBox", args_of({"text", "text", "num"}, true), weight = 20, loud = true},
  {"Lua_DelFileRecursive", args_of({"path"}, true)},
  {"Lua_DelFileRecursiveEx", function()
    return {K.path(), K.cb()}, rint(3) - 1
  end},
  {"Lua_DeleteFileAfterReboot", args_of({"path"}, true), weight = 30},
  {"Lua_IsWow64", args_of({"any"}, true)},
  {"Lua_GetProcessId", from_top("any", 4)},
  {"Lua_GetModuleFileName", args_of({"text"}, true)},
  {"Lua_GetCommandLineArgv", args_of({"any"}, true)},
  {"Lua_EnablePrivilege", function()
    local n = rint(5) - 1
    local a = {}
    for i = 1, n do
      a[i] = pick({"SeShutdownPrivilege", "SeDebugPrivilege", "SeBackupPrivilege", junk(), any(true)})
    end
    return a, n
  end},
  {"Lua_GetTempFileName", args_of({"path", "text"}, true)},
  {"Lua_GetTempPath", args_of({"any"}, true)},
  {"Lua_ExpandEnv", from_top("text", 3)},
  {"Lua_GetImagePathByPid", from_top("num", 3)},
  {"Lua_GetDriverInstallPath", args_of({"any"}, true)},
  {"Lua_KillAllTaskByName", args_of({"proc"}, true)},
  {"Lua_PathFileExists", args_of({"text"}, true)},
  {"Lua_PathYetAnotherMakeUniqueName", args_of({"text", "text"}, true)},
  {"Lua_ShellExec", args_of({"exe", "params"}, true), weight = 15, loud = true},
  {"Lua_HttpPost", args_of({"url", "text"}, true), weight = 15, loud = true},
}
-- Not called: Lua_ExitWindows (ends the session), Lua_ExplorerExec (starts
-- through explorer, no fixed target).
local NOT_CALLED = {Lua_ExitWindows = true, Lua_ExplorerExec = true}

local OUT_OF_BLOCK = "^RawBuffer%.[%w]+: offset %-?%d+ is outside the block of %d+ bytes$"
local MEMORY = {"^not enough memory$", "block too big$"}

local calls = {}
for _, h in ipairs(HOST) do
  local fn = _G[h[1]]
  calls[#calls + 1] = {name = h[1], fn = fn, args = h[2], weight = h.weight or 100, allowed = nil,
                       quiet = not h.loud}
end

-- Buffer methods: called as plain functions with random arguments (never a
-- native pointer where the buffer goes: it has no known size).
for _, m in ipairs({"Int32", "UInt32", "Int16", "UInt16", "Int8", "UInt8", "Boolean", "Pointer",
                    "WString", "AString"}) do
  for _, dir in ipairs({"Get", "Set"}) do
    local mname = "Offset" .. dir .. "As" .. m
    calls[#calls + 1] = {
      name = "RawBuffer." .. mname, fn = RB[mname], allowed = OUT_OF_BLOCK,
      args = function()
        local n = dir == "Get" and 2 or 3
        local a = {}
        if chance(15) then n = rint(n + 2) - 1 end
        for i = 1, n do a[i] = any(false) end
        if chance(70) then a[n - (dir == "Get" and 1 or 2)] = some_buffer() end
        if chance(60) then
          a[n - (dir == "Get" and 0 or 1)] = pick({0, 1, 2, 3, 4, 7, 8, 15, 16, 63, 64, -1, -4,
                                                  1023, 1024, number()})
        end
        return a, n
      end,
    }
  end
end
calls[#calls + 1] = {name = "RawBuffer.New", fn = RawBuffer.New, allowed = MEMORY,
                     args = function() return {chance(95) and K.num() or pick({2 ^ 31, 4294967295})}, 1 end}
for _, kind in ipairs({"AString", "WString"}) do
  local mod = _G[kind]
  local meta = getmetatable(kind == "AString" and AString.New(2) or WString.New(2))
  calls[#calls + 1] = {name = kind .. ".New", fn = mod.New, allowed = MEMORY,
                       args = function()
                         local cap = 2147483647
                         if chance(97) then cap = pick({NIL, 0, 1, 2, 5, 300, -1, "4", 0.5, number()}) end
                         return {cap, any(true)}, rint(3) - 1
                       end}
  local function obj() return kind == "AString" and some_astring() or some_wstring() end
  for _, mm in ipairs({"__index", "__newindex", "__len", "__tostring", "__concat", "__eq"}) do
    calls[#calls + 1] = {name = kind .. "." .. mm, fn = meta[mm],
                         args = function()
                           local a = {chance(80) and obj() or any(true), any(true), any(true)}
                           if chance(30) then a[2] = pick({0, 1, 2, 3, 15, 16, 299, 300, 5000, -1}) end
                           return a, rint(4) - 1
                         end}
  end
end

-- Bridge: loads by random names, binds random exports (never called), unloads
-- only values that are no module objects; a bound export called with a table,
-- function or thread argument must raise "unknow argument type" uncalled.
local DM = getmetatable(k32)
calls[#calls + 1] = {name = "DllManager.Load", fn = DllManager.Load,
                     args = function() return {pick({junk(), spath(), 5, NIL, {}, "kernel32.dll"})}, rint(2) end}
calls[#calls + 1] = {name = "DllManager.Get",
                     fn = function(...)
                       local f = DM.Get(...)
                       return type(f) == "function" and "bound" or f
                     end,
                     args = function()
                       local mod = chance(70) and k32 or any(true)
                       if mod == pool_module then mod = k32 end  -- its handle may be overwritten
                       return {mod,
                               pick({junk(), "GetCurrentProcessId", "lstrlenW", "Sleep", 5, NIL}),
                               pick({"int", "uint", "bool", "astr", "wstr", "ptr", "void", NIL, junk()}),
                               any(true)}, rint(5) - 1
                     end}
calls[#calls + 1] = {name = "DllManager.UnLoad", fn = DM.UnLoad,
                     args = function() return {nonstring(), pick({NIL, 5, junk(), {}})}, rint(3) - 1 end}
calls[#calls + 1] = {name = "GLibTab", fn = function(key) return GLibTab[key] ~= nil end,
                     args = function() return {pick({junk(), "kernel32.dll", "KERNEL32.dll", 5, 1.5, true})}, 1 end}
calls[#calls + 1] = {name = "native(table)", fn = lstrlenW, allowed = "^unknow argument type$",
                     must_raise = true,
                     args = function()
                       local n = rint(4)
                       local a = {}
                       for i = 1, n do a[i] = pick({NIL, true, 5, "abc", some_buffer(), some_wstring()}) end
                       a[rint(n)] = pick({{}, make_callback(), thread})
                       return a, n
                     end}

local total_weight = 0
for _, c in ipairs(calls) do total_weight = total_weight + (c.weight or 100) end
local function choose()
  local r = rnd() % total_weight
  for _, c in ipairs(calls) do
    r = r - (c.weight or 100)
    if r < 0 then return c end
  end
  return calls[#calls]
end

local function describe(a, n)
  local t = {}
  for i = 1, n do
    local v = a[i]
    local ty = type(v)
    if ty == "string" then t[i] = string.format("str(%d)", #v)
    elseif ty == "number" then t[i] = tostring(v)
    else t[i] = ty end
  end
  return table.concat(t, ",")
end

-- ---- run -------------------------------------------------------------------------
local log = assert(io.open(LOGPATH, "wb"))
log:write(string.format("seed %d calls %d\n", SEED, CALLS))
local findings, errors_ok, counts = 0, 0, {}
local serial = 0
-- Makes one call (a random one that starts no program, shows no dialog and
-- posts nothing, when c is nil) and classifies its outcome.
function run_call(c)
  while not c do
    c = choose()
    if c.quiet == false then c = nil end
  end
  serial = serial + 1
  local i = serial
  local a, n = c.args()
  log:write(string.format("%d %s%s(%s)\n", i, depth > 0 and "callback: " or "", c.name, describe(a, n)))
  log:flush()
  counts[c.name] = (counts[c.name] or 0) + 1
  local ok, err = pcall(c.fn, table.unpack(a, 1, n))
  if not ok then
    local msg = tostring(err)
    local allowed = false
    for _, pat in ipairs(type(c.allowed) == "table" and c.allowed or {c.allowed}) do
      if msg:find(pat) then allowed = true end
    end
    if allowed then
      errors_ok = errors_ok + 1
    else
      findings = findings + 1
      io.stderr:write(string.format("FINDING seed %d call %d %s(%s): %s\n", SEED, i, c.name,
                                    describe(a, n), msg))
    end
  elseif c.must_raise then
    findings = findings + 1
    io.stderr:write(string.format("FINDING seed %d call %d %s: called with a table argument\n",
                                  SEED, i, c.name))
  end
  if depth == 0 then keep_sandbox() end
end

for i = 1, CALLS do
  run_call(choose())
  if i % 50 == 0 then
    dummy_pids = {Lua_GetProcessId("dummy.exe")}
    if dummy_pids[1] == -1 then dummy_pids = {} end
  end
  if i % 200 == 0 then collectgarbage() end
end
local covered = 0
for _ in pairs(counts) do covered = covered + 1 end
log:write("done\n")
log:close()
for name in pairs(NOT_CALLED) do assert(_G[name], name) end
io.stdout:write(string.format("seed %d: %d calls (%d from callbacks) over %d functions, %d expected errors, %d findings\n",
                              SEED, CALLS, serial - CALLS, covered, errors_ok, findings))
return findings
