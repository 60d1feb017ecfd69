-- The native-call bridge: loading modules, GLibTab, binding exports, argument
-- and result conversions, calling conventions.
local T = require "testlib"

local tests = arg[0]:match("^(.*)\\lua\\[^\\]*$")
local testdll = tests .. "\\testnative.dll"
local tn = assert(DllManager.Load(testdll), "test DLL")
local kernel32 = assert(GLibTab.kernel32)
local calls = assert(tn:Get("tn_calls", "int"))
local identity = function(rt) return assert(tn:Get("tn_identity", rt)) end
local GetModuleHandleW = kernel32:Get("GetModuleHandleW", "uint")
local scratch = T.scratch("bridge")

local function loaded(path) return GetModuleHandleW(WString.New(nil, path)) ~= 0 end

local function copy_dll(name)
  local path = scratch .. "\\" .. name
  T.write(path, assert(T.read(testdll)))
  return path
end

T.case("GLibTab caches per key", function()
  local a = GLibTab.kernel32
  T.eq(type(a), "userdata", "module object")
  T.ok(rawequal(a, GLibTab.kernel32), "the same object twice")
  T.ok(rawequal(rawget(GLibTab, "kernel32"), a), "stored in the table")
  local b = GLibTab.Kernel32
  T.ok(b ~= nil and not rawequal(a, b), "another key, another object")
  T.ok(rawequal(rawget(GLibTab, "Kernel32"), b), "stored under its own key")
  T.eq(getmetatable(a), getmetatable(b), "DllManagerMetaTable")
  T.eq(getmetatable(a), debug.getregistry().DllManagerMetaTable, "registered metatable")
  T.eq(getmetatable(GLibTab), debug.getregistry().GlobalLibTableMetaTable, "GLibTab's metatable")
  T.eq(GLibTab[true], nil, "a boolean key")
  T.eq(GLibTab[12345], nil, "a number key that loads nothing")
  T.eq(rawget(GLibTab, 12345), nil, "nothing stored")
end)

T.case("a missing DLL is tried again", function()
  local path = scratch .. "\\later.dll"
  T.eq(GLibTab[path], nil, "missing")
  T.eq(rawget(GLibTab, path), nil, "nothing cached")
  copy_dll("later.dll")
  local m = GLibTab[path]
  T.ok(m ~= nil, "loads once the file exists")
  T.ok(rawequal(GLibTab[path], m), "then cached")
  local f = m:Get("tn_cdecl_sum", "int", true)
  T.eq(f(1, 2, 3, 4), 4321, "usable")
  m:UnLoad()
  GLibTab[path] = nil
end)

T.case("Load and UnLoad", function()
  local path = copy_dll("twice.dll")
  local a, b = DllManager.Load(path), DllManager.Load(path)
  T.ok(a ~= nil and b ~= nil and not rawequal(a, b), "no cache: two objects")
  T.ok(loaded(path), "loaded")
  T.eq(a:UnLoad(), nil, "UnLoad gives nil")
  T.ok(loaded(path), "one reference left")
  T.eq(DllManager.UnLoad, nil, "UnLoad is a method of module objects")
  getmetatable(b).UnLoad(b)
  T.ok(not loaded(path), "both references released")
  T.eq(getmetatable(a).UnLoad({}), nil, "anything else is ignored")
  local m = DllManager.Load("ignored", "kernel32")
  T.ok(m ~= nil, "the name is the last argument")
  T.same({ DllManager.Load(scratch .. "\\nosuch.dll") }, { nil, 126 }, 2, "missing: nil and the error code")
  local r, code = DllManager.Load({})
  T.ok(r == nil and type(code) == "number" and code ~= 0, "a table is an empty name")
  r, code = DllManager.Load()
  T.ok(r == nil and code ~= 0, "no name")
end)

T.case("a second UnLoad of one object releases nothing more", function()
  local path = copy_dll("again.dll")
  local a, b = DllManager.Load(path), DllManager.Load(path)
  local sum = assert(b:Get("tn_cdecl_sum", "int", true))
  a:UnLoad()
  a:UnLoad()
  T.ok(loaded(path), "b's reference kept")
  T.eq(sum(1, 2, 3, 4), 4321, "b's function still callable")
  T.same({ a:Get("tn_cdecl_sum", "int", true) }, { nil, 126 }, 2, "the unloaded object finds nothing")
  b:UnLoad()
  T.ok(not loaded(path), "released by b")
end)

T.case("Get", function()
  local pid, code = kernel32:Get("GetCurrentProcessId", "int")
  T.eq(type(pid), "function", "a function")
  T.eq(code, 0, "and 0")
  local id, err = pid()
  T.eq(type(id), "number", "process id")
  T.ok(id > 0, "positive")
  T.eq(type(err), "number", "last error")
  -- the same id another way: GetProcessId of the current-process pseudo handle
  local current = kernel32:Get("GetCurrentProcess", "int")
  T.eq(current(), -1, "pseudo handle as int")
  T.eq(kernel32:Get("GetProcessId", "uint")(-1), id, "GetProcessId(-1)")

  local f, e = kernel32:Get("NoSuchExportAnywhere", "int")
  T.eq(f, nil, "missing export")
  T.ok(type(e) == "number" and e ~= 0, "non-zero code: " .. tostring(e))
  T.same({ getmetatable(kernel32).Get(5, "GetCurrentProcessId") }, { nil, "hModule is nil" }, 2, "not a module")
  T.same({ getmetatable(kernel32).Get(nil) }, { nil, "hModule is nil" }, 2, "nil")
  T.eq(kernel32:Get({}), nil, "a table name finds nothing")
end)

T.case("no return type gives nil but calls", function()
  local SetLastError = kernel32:Get("SetLastError")
  T.same({ SetLastError(1234) }, { nil, 1234 }, 2, "called: the last error is set")
  local void = tn:Get("tn_identity", "void")
  local before = calls()
  T.eq(void(5), nil, "void")
  T.eq(calls(), before + 1, "called once")
  T.eq(tn:Get("tn_identity", "INT")(5), nil, "names are case-sensitive")
end)

T.case("last error is the callee's", function()
  local seterr = tn:Get("tn_set_error", "int")
  T.same({ seterr(5) }, { 0, 5 }, 2, "5")
  T.same({ seterr(4294967295) }, { 0, 4294967295 }, 2, "unsigned")
  T.same({ seterr(-2) }, { 0, 4294967294 }, 2, "negative argument, unsigned error")
end)

T.table("result conversions", {
  { rt = "int", v = -1, want = -1 },
  { rt = "int", v = 4294967295, want = -1, name = "bit pattern" },
  { rt = "uint", v = -1, want = 4294967295 },
  { rt = "uint", v = 7, want = 7 },
  { rt = "bool", v = 0, want = false },
  { rt = "bool", v = 2, want = true },
  { rt = "Int", v = 1, want = nil },
  { rt = "", v = 1, want = nil },
}, function(c)
  T.eq(identity(c.rt)(c.v), c.want, c.rt)
end)

T.case("pointer and text results", function()
  local p = tn:Get("tn_null", "ptr")()
  T.eq(type(p), "userdata", "a null ptr is a light userdata")
  T.ok(p ~= nil, "not equal to nil")
  T.eq(tn:Get("tn_null", "astr")(), "", "null astr")
  T.eq(tn:Get("tn_null", "wstr")(), "", "null wstr")
  T.eq(tn:Get("tn_wide", "wstr")(), "宽字符", "wstr")
  local acp = kernel32:Get("GetACP", "uint")()
  if acp == 936 then T.eq(tn:Get("tn_ansi", "astr")(), "你好", "astr through code page 936") end
  T.eq(kernel32:Get("lstrcpyA", "astr")(AString.New(8), "copy"), "copy", "astr of a buffer")
  T.eq(identity("ptr")(p), p, "a light userdata passes as its address")
end)

T.table("argument conversions", {
  { v = nil, want = 0 },
  { v = true, want = 1 },
  { v = false, want = 0 },
  { v = 2.5, want = 2, name = "half to even" },
  { v = 3.5, want = 4 },
  { v = -7, want = -7 },
  { v = "42", want = nil, name = "a string passes as an address" },
}, function(c)
  local r = identity("int")(c.v)
  if c.want then T.eq(r, c.want, tostring(c.v)) else T.ok(r ~= 42 and r ~= 0, "address") end
end)

T.case("strings and userdata as arguments", function()
  local strlen = tn:Get("tn_strlen", "int")
  T.eq(strlen("héllo"), 6, "UTF-8 bytes as stored")
  T.eq(strlen(AString.New(10, "abc")), 3, "narrow string block")
  local rb = RawBuffer.New(8)
  T.eq(identity("ptr")(rb), rb:OffsetGetAsPointer(0), "raw buffer block")
  local mod = identity("ptr")(kernel32)
  T.eq(getmetatable(RawBuffer.New(1)).OffsetGetAsUInt32(mod, 0), GetModuleHandleW(WString.New(nil, "kernel32")),
       "a module object passes the address of its handle")
  local sum = tn:Get("tn_cdecl_sum", "int", true)
  T.eq(sum(1, 2, 3, 4, 5, 6), 4321, "extra arguments are harmless with caller cleanup")
end)

T.case("a table argument raises and calls nothing", function()
  local sum = tn:Get("tn_cdecl_sum", "int", true)
  for _, bad in ipairs({ {}, print, coroutine.create(print) }) do
    local before = calls()
    local ok, err = pcall(sum, 1, 2, bad, 4)
    T.eq(ok, false, type(bad) .. " raises")
    T.eq(err, "unknow argument type", "bare message")
    T.eq(calls(), before, "nothing called")
  end
end)

T.case("Wow64 redirection through a 4-byte buffer", function()
  local disable = kernel32:Get("Wow64DisableWow64FsRedirection", "bool")
  local revert = kernel32:Get("Wow64RevertWow64FsRedirection", "bool")
  local old = RawBuffer.New(4)
  old:OffsetSetAsUInt32(0, 0xDEADBEEF)
  local ok, err = disable(old)
  T.eq(ok, true, "disabled (error " .. tostring(err) .. ")")
  local value = old:OffsetGetAsUInt32(0)
  T.ok(value ~= 0xDEADBEEF, "old value received")
  T.eq(revert(value), true, "reverted with the number read back")
end)

-- A DLL loaded by full path finds the DLLs beside it; never those in the
-- current folder or beside the host (testdep.dll lies in D:\tests too).
T.case("dependencies of a DLL loaded by full path", function()
  local SetCurrentDirectoryW = kernel32:Get("SetCurrentDirectoryW", "bool")
  local GetCurrentDirectoryW = kernel32:Get("GetCurrentDirectoryW", "uint")
  local saved = WString.New(300)
  GetCurrentDirectoryW(300, saved)
  local both, alone, cwd = scratch .. "\\both", scratch .. "\\alone", scratch .. "\\cwd"
  for _, d in ipairs({ both, alone, cwd }) do Lua_CreateDirectory(d) end
  Lua_CopyFile(tests .. "\\testcom_dep.dll", both .. "\\testcom_dep.dll")
  Lua_CopyFile(tests .. "\\testdep.dll", both .. "\\testdep.dll")
  Lua_CopyFile(tests .. "\\testcom_dep.dll", alone .. "\\testcom_dep.dll")
  Lua_CopyFile(tests .. "\\testdep.dll", cwd .. "\\testdep.dll")
  T.eq(SetCurrentDirectoryW(WString.New(nil, cwd)), true, "current folder holds testdep.dll")
  local rows = {
    { name = "Load", load = function(p) return DllManager.Load(p) end },
    { name = "GLibTab", load = function(p) return GLibTab[p] end },
  }
  -- Not found first: once testdep.dll is loaded, any later import finds it.
  for _, r in ipairs(rows) do
    local m, err = r.load(alone .. "\\testcom_dep.dll")
    T.eq(m, nil, r.name .. ": dependency only in the current and the host's folder")
    if r.name == "Load" then T.eq(err, 126, "module not found") end
  end
  for _, r in ipairs(rows) do
    local m = r.load(both .. "\\testcom_dep.dll")
    T.ok(m, r.name .. ": dependency beside the DLL")
    T.ok(m and m:Get("DllRegisterServer"), r.name .. ": export bound")
    T.ok(r.load((both .. "\\testcom_dep.dll"):gsub("\\", "/")), r.name .. ": forward slashes")
  end
  T.eq(SetCurrentDirectoryW(saved), true, "current folder restored")
end)

T.case("calling conventions", function()
  local cdecl = tn:Get("tn_cdecl_sum", "int", true)
  local stdcall = tn:Get("tn_stdcall_sum", "int")
  local sum = 0
  for i = 1, 500 do
    sum = sum + cdecl(i, 2, 3, 4) + stdcall(i, 2, 3)
  end
  T.eq(sum, 2 * 500 * 501 / 2 + 500 * (4320 + 320), "right flags")
  -- wrong flags: the stack pointer is restored after every call
  local cdecl_wrong = tn:Get("tn_cdecl_sum", "int", false)
  local stdcall_wrong = tn:Get("tn_stdcall_sum", "int", 1)
  local locals = { a = 1, b = "two" }
  sum = 0
  for i = 1, 500 do
    sum = sum + cdecl_wrong(i, 2, 3, 4) + stdcall_wrong(i, 2, 3)
  end
  T.eq(sum, 2 * 500 * 501 / 2 + 500 * (4320 + 320), "wrong flags: results still right")
  T.eq(locals.a + #locals.b, 4, "the script keeps running with its state intact")
end)

return T.done()
