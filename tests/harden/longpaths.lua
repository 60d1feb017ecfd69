-- Long arguments: a path argument whose expansion does not fit in 260 units is
-- the empty path; text arguments have no such limit; nothing overruns a fixed
-- buffer. Every path and text argument of every host function gets values of
-- 259, 260, 261 and 5000 units (ASCII and CJK, where a unit is three bytes),
-- and a short variable reference whose expansion is too long.
-- Not fed: Lua_MsgBox (its texts go to the dialog unchanged, and it waits for
-- an answer), Lua_ExplorerExec (starts explorer), Lua_ExitWindows (numbers only).
local T = require "testlib"

local dir = T.scratch("long")
local KEY = "Software\\ZinTestLong"
local k32 = DllManager.Load("kernel32.dll")
local SetEnv = k32:Get("SetEnvironmentVariableW", "int")
SetEnv(WString.New(nil, "ZINLONG"), WString.New(nil, dir .. "\\" .. string.rep("v", 300)))
SetEnv(WString.New(nil, "ZINDIR"), WString.New(nil, dir))
-- An empty path names the current directory: keep that in the scratch folder.
k32:Get("SetCurrentDirectoryW", "int")(WString.New(nil, dir))
local DUMMY = "D:\\tests\\dummy.exe"
local FILE = dir .. "\\src.txt"
T.write(FILE, "source")

-- A path of exactly n UTF-16 units inside the scratch folder (ch: one unit).
local function path_of(n, ch)
  ch = ch or "a"
  local head = dir .. "\\"
  return head .. string.rep(ch, n - #head)
end
local function text_of(n, ch) return string.rep(ch or "t", n) end
local function units(s) return select(2, s:gsub("[^\128-\191]", "")) end

-- Long values of each argument kind.
local LONG = {}
for _, n in ipairs({259, 260, 261, 5000}) do
  LONG[#LONG + 1] = {n = n, path = path_of(n), text = text_of(n)}
  LONG[#LONG + 1] = {n = n, path = path_of(n, "中"), text = text_of(n, "文"), cjk = true}
end
LONG[#LONG + 1] = {n = 300 + #dir + 1, path = "%ZINLONG%", text = "%ZINLONG%", env = true}

T.case("units are counted, not bytes", function()
  T.eq(units(path_of(259, "中")), 259, "CJK path")
  T.eq(units(path_of(5000)), 5000, "ASCII path")
end)

-- Each function: its default arguments, which positions are paths and which texts.
local D = dir .. "\\dst"
local CASES = {
  {"Lua_UnCompress7z", {"APP.7Z", dir}, paths = {2}, texts = {1}},
  {"Lua_UnCompress7z", {FILE, dir, true}, paths = {1, 2}},
  {"Lua_RegSvr32", {dir .. "\\none.dll", true}, paths = {1}},
  {"Lua_RegistDll", {dir .. "\\none.dll", "/s"}, paths = {1}, texts = {2}},
  {"Lua_RegQuery", {"HKCU", KEY, "v"}, texts = {1, 2, 3}},
  {"Lua_RegAdd", {"HKCU", KEY, "v", "REG_SZ", "x", true}, paths = {5}, texts = {1, 2, 3, 4}},
  {"Lua_RegAdd", {"HKCU", KEY, "v", "REG_EXPAND_SZ", "x", true}, texts = {5}},
  {"Lua_RegAdd", {"HKCU", KEY, "v", "REG_BINARY", "00ff", true}, texts = {5}},
  {"Lua_RegDel", {"HKCU", KEY .. "\\sub", "v"}, texts = {1, 2, 3}},
  {"Lua_CreateShortcut", {DUMMY, dir .. "\\l.lnk", "args", "desc"}, paths = {2}, texts = {1, 3, 4}},
  {"Lua_CreateDirectory", {D}, paths = {1}},
  {"Lua_CopyFile", {FILE, D}, paths = {1, 2}},
  {"Lua_MoveFile", {dir .. "\\none", D}, paths = {1, 2}},
  {"Lua_RenameFile", {dir .. "\\none", D}, paths = {1, 2}},
  {"Lua_DeleteFile", {dir .. "\\none"}, paths = {1}},
  {"Lua_DeleteFileEx", {dir .. "\\none"}, paths = {1}},
  {"Lua_Exec", {DUMMY, "open", "--exit 0"}, paths = {1}, texts = {2, 3}},
  {"Lua_TaskKill", {"zlnone.exe", "ZinLongNone"}, texts = {1, 2}},
  {"Lua_SCM", {"ZinLongNone", "stop"}, texts = {1, 2}},
  {"Lua_RegVarByCSIDL", {"ZINLONGVAR", 0}, texts = {1}},
  {"Lua_ExtractResource", {"LUA", "GLOBAL_VAR.LUAC", dir .. "\\r.bin"}, paths = {3}, texts = {1, 2}},
  {"Lua_Logout", {"x"}, texts = {1}},
  {"Lua_DelFileRecursive", {dir .. "\\none"}, paths = {1}},
  {"Lua_DelFileRecursiveEx", {dir .. "\\none", function() return 0 end}, paths = {1}},
  {"Lua_DeleteFileAfterReboot", {dir .. "\\none"}, paths = {1}},
  {"Lua_GetProcessId", {"zlnone.exe"}, texts = {1}},
  {"Lua_GetModuleFileName", {"kernel32.dll"}, texts = {1}},
  {"Lua_EnablePrivilege", {"SeShutdownPrivilege", true}, texts = {1}},
  {"Lua_GetTempFileName", {dir, "zl"}, paths = {1}, texts = {2}},
  {"Lua_ExpandEnv", {"x"}, paths = {1}},
  {"Lua_KillAllTaskByName", {"zlnone.exe"}, texts = {1}},
  {"Lua_PathFileExists", {FILE}, texts = {1}},
  {"Lua_PathYetAnotherMakeUniqueName", {dir .. "\\u.txt", "u.txt"}, texts = {1, 2}},
  {"Lua_ShellExec", {DUMMY, "--exit 0"}, texts = {1, 2}},
  {"Lua_HttpPost", {"http://127.0.0.1:1/", "{}"}, texts = {1, 2}, text_head = "http://127.0.0.1:1/"},
}

local function call(name, args)
  return pcall(_G[name], table.unpack(args, 1, 6))
end
local function with(args, pos, v)
  local a = {table.unpack(args, 1, 6)}
  a[pos] = v
  return a
end
local function show(r) return type(r) == "string" and ("str(" .. #r .. ")") or tostring(r) end

for _, c in ipairs(CASES) do
  local name, args = c[1], c[2]
  for _, pos in ipairs(c.paths or {}) do
    T.table(name .. " path " .. pos, LONG, function(v)
      local ok, r = call(name, with(args, pos, v.path))
      T.ok(ok, "no script error: " .. tostring(r))
      if v.n >= 260 then
        -- The same as the empty path.
        local ok2, r2 = call(name, with(args, pos, ""))
        T.ok(ok2, "empty path: " .. tostring(r2))
        if name ~= "Lua_GetTempFileName" then
          T.eq(show(r), show(r2), string.format("%d units%s like the empty path", v.n, v.cjk and " (CJK)" or ""))
        end
      end
    end)
  end
  for _, pos in ipairs(c.texts or {}) do
    T.table(name .. " text " .. pos, LONG, function(v)
      local text = v.text
      if c.text_head and pos == 1 then text = c.text_head .. text:sub(#c.text_head + 1) end
      local ok, r = call(name, with(args, pos, text))
      T.ok(ok, "no script error: " .. tostring(r))
    end)
  end
end

-- What the long values become.
T.table("expansion", LONG, function(v)
  local got = Lua_ExpandEnv(v.path)
  if v.n >= 260 then
    T.eq(got, "", "too long for 260 units")
  else
    T.eq(got, v.path, "fits")
  end
end)

T.table("path of 259 units is used", {{ch = "a"}, {ch = "中"}}, function(c)
  local p = path_of(259, c.ch)
  T.eq(Lua_CreateDirectory(p), true, "created")
  T.eq(Lua_PathFileExists(p), true, "exists")
  T.eq(Lua_DelFileRecursive(p), nil, "removed")
  T.eq(Lua_PathFileExists(p), false, "gone")
end)

T.table("texts keep every unit", LONG, function(v)
  if v.env then return end
  T.eq(Lua_RegAdd("HKCU", KEY, "long", "REG_EXPAND_SZ", v.text, true), true, "value written")
  T.eq(Lua_RegQuery("HKCU", KEY, "long"), v.text, "value read back whole")
  T.eq(Lua_RegAdd("HKCU", KEY, v.text, "REG_DWORD", 7, true), true, "name written")
  T.eq(Lua_RegQuery("HKCU", KEY, v.text), 7, "value under the long name")
  T.eq(Lua_RegAdd("HKCU", KEY, "sz", "REG_SZ", v.path, true), true, "REG_SZ written")
  T.eq(Lua_RegQuery("HKCU", KEY, "sz"), v.n >= 260 and "" or v.path, "REG_SZ value is a path")
  local hex = string.rep("ab", v.n)
  T.eq(Lua_RegAdd("HKCU", KEY, "bin", "REG_BINARY", hex, true), true, "binary written")
  T.eq(Lua_ExpandEnv("%ZINDIR%\\" .. text_of(259 - #dir - 1)), path_of(259, "t"), "expanded to 259 units")
end)

-- The shell overran its stack with such names (a crash at the text's units).
T.table("shell names beyond 260 units are refused", {
  {"Lua_ShellExec", {text_of(2000), "x"}},
  {"Lua_ShellExec", {"a\\" .. text_of(2000), "x"}},
  {"Lua_ShellExec", {text_of(262), "x"}},
  {"Lua_Exec", {"http://" .. text_of(2000), "open", ""}},
  {"Lua_Exec", {"http://" .. text_of(253), "Startpin", ""}},
}, function(c)
  local ok, r = call(c[1], c[2])
  T.eq(ok, true, "no script error")
  T.eq(r, false, "refused")
end)

-- The shell numbered an existing path forever when " (N)" did not fit.
T.table("unique name of an existing long path", {{n = 200, answer = true}, {n = 246, answer = true},
                                                 {n = 247}, {n = 259}}, function(c)
  local p = path_of(c.n)
  T.write(p, "x")
  local got = Lua_PathYetAnotherMakeUniqueName(p)
  if c.answer then
    -- (Wine adds "(null)" for the missing name's extension.)
    T.eq(got:sub(1, #p + 4), p .. " (2)", "numbered")
  else
    T.eq(got, "", "no answer")
  end
  os.remove(p)
end)

T.case("unique name beyond the shell's buffer", function()
  T.eq(Lua_PathYetAnotherMakeUniqueName(path_of(260), "u.txt"), "", "no answer for 260 units")
  local got = Lua_PathYetAnotherMakeUniqueName(path_of(200), "u.txt")
  T.ok(type(got) == "string", "an answer for 200 units")
end)

T.case("module file name of a long name", function()
  T.ok(#Lua_GetModuleFileName(text_of(5000)) > 0, "the program's own path")
end)

Lua_RegDel("HKCU", KEY)
Lua_DelFileRecursive(dir)
return T.done()
