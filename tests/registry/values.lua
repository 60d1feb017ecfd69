-- Lua_RegQuery, Lua_RegAdd, Lua_RegDel and Lua_RegVarByCSIDL below a throwaway HKCU key.
local T = require "testlib"

local TB = "D:\\tests\\"
local scratch = T.scratch("reg")
local base = string.format("Software\\ZinTest\\Reg_%d_%d", os.time(), math.random(1, 1e9))
local full = "HKCU\\" .. base

local function run(cmd)
  local _, _, code = os.execute(cmd)
  return code
end

-- Raw type and bytes (hex) of a value, or nil when it is missing.
local function raw(sub, name)
  local out = scratch .. "\\raw.txt"
  os.remove(out)
  if run(string.format('%sregtool.exe get "%s\\%s" "%s" "%s"', TB, full, sub, name, out)) ~= 0 then
    return nil
  end
  local s = T.read(out) or ""
  return tonumber(s:match("type=(%d+)")), s:match("data=(%x*)")
end

local function setraw(sub, name, type, hex)
  return run(string.format('%sregtool.exe set "%s\\%s" "%s" %d "%s"', TB, full, sub, name, type, hex))
end

local function haskey(sub)
  local key = sub == "" and full or (full .. "\\" .. sub)
  return run(string.format('%sregtool.exe has "%s"', TB, key)) == 0
end

-- UTF-16LE hex of an ASCII text with its terminator.
local function utf16hex(s)
  return (s:gsub(".", function(c) return string.format("%02X00", c:byte()) end)) .. "0000"
end

T.case("roots are exact texts", function()
  T.eq(Lua_RegAdd("HKCU", base .. "\\Roots", "v", "REG_SZ", "root", true), true, "add")
  T.eq(Lua_RegQuery("HKCU", base .. "\\Roots", "v"), "root", "HKCU")
  for _, r in ipairs({ "hkcu", "Hkcu", "HKEY_CURRENT_USER", "HKCU ", "", "HKLM" }) do
    T.eq(Lua_RegQuery(r, base .. "\\Roots", "v"), nil, "root " .. r)
  end
  -- Keys every prefix has, through the other roots.
  T.ok(Lua_RegQuery("HKLM", "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion"), "HKLM")
  T.eq(Lua_RegQuery("hklm", "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion"), nil, "hklm")
  T.eq(Lua_RegQuery("HKU", ".DEFAULT\\" .. base .. "\\none", "v"), nil, "HKU missing key")
  T.eq(Lua_RegQuery(nil, nil, nil), nil, "nil root")
end)

T.case("query by type", function()
  local sub = "Types"
  T.eq(setraw(sub, "exp", 2, utf16hex("%TEMP%\\x")), 0, "set expand")
  T.eq(setraw(sub, "sz", 1, utf16hex("plain")), 0, "set sz")
  T.eq(setraw(sub, "nozero", 1, "41004200"), 0, "set sz without terminator")
  T.eq(setraw(sub, "empty", 1, ""), 0, "set empty sz")
  T.eq(setraw(sub, "bin", 3, "0A1B"), 0, "set binary")
  T.eq(setraw(sub, "qw", 11, "0100000000000000"), 0, "set qword")
  T.eq(setraw(sub, "multi", 7, utf16hex("a") .. "0000"), 0, "set multi")
  T.eq(setraw(sub, "dw", 4, "FFFFFFFF"), 0, "set dword")
  T.eq(setraw(sub, "-", 1, utf16hex("default")), 0, "set default")
  local k = base .. "\\" .. sub
  T.eq(Lua_RegQuery("HKCU", k, "exp"), "%TEMP%\\x", "expand string unexpanded")
  T.eq(Lua_RegQuery("HKCU", k, "sz"), "plain", "string")
  T.eq(Lua_RegQuery("HKCU", k, "nozero"), "AB", "string without terminator")
  T.eq(Lua_RegQuery("HKCU", k, "empty"), "", "empty string")
  T.eq(Lua_RegQuery("HKCU", k, "bin"), nil, "binary")
  T.eq(Lua_RegQuery("HKCU", k, "qw"), nil, "qword")
  T.eq(Lua_RegQuery("HKCU", k, "multi"), nil, "multi string")
  T.eq(Lua_RegQuery("HKCU", k, "dw"), 4294967295, "dword unsigned")
  T.eq(Lua_RegQuery("HKCU", k, ""), "default", "default value")
  T.eq(Lua_RegQuery("HKCU", k, "missing"), nil, "missing value")
  T.eq(Lua_RegQuery("HKCU", k .. "\\nokey", "sz"), nil, "missing key")
end)

-- Strings of odd byte size (writers that count a terminator's half, or
-- none): every byte is read, the last as the low half of a unit.
T.table("strings of odd size", {
  { type = 1, hex = "410042", want = "AB" },
  { type = 1, hex = "4100420000", want = "AB" },
  { type = 2, hex = "25005400250000", want = "%T%" },
  { type = 1, hex = "41", want = "A" },
  { type = 1, hex = "2D4E87654100", want = "中文A" },
  { type = 1, hex = "2D4E876500", want = "中文" },
}, function(c)
  T.eq(setraw("Odd", "v", c.type, c.hex), 0, "set " .. c.hex)
  T.eq(Lua_RegQuery("HKCU", base .. "\\Odd", "v"), c.want, "read " .. c.hex)
end)

T.case("overwrite flag", function()
  local k = base .. "\\Over"
  T.eq(Lua_RegAdd("HKCU", k, "v", "REG_SZ", "first"), true, "create")
  T.eq(Lua_RegAdd("HKCU", k, "v", "REG_SZ", "second", false), true, "no overwrite")
  T.eq(Lua_RegQuery("HKCU", k, "v"), "first", "kept")
  T.eq(Lua_RegAdd("HKCU", k, "v", "REG_DWORD", 5), true, "no overwrite, other type")
  T.eq(Lua_RegQuery("HKCU", k, "v"), "first", "kept type")
  T.eq(Lua_RegAdd("HKCU", k, "v", "REG_SZ", "second", true), true, "overwrite")
  T.eq(Lua_RegQuery("HKCU", k, "v"), "second", "replaced")
  T.eq(Lua_RegAdd("HKCU", k, "v", "REG_DWORD", -1, 0), true, "overwrite with 0 (a true flag)")
  T.eq(Lua_RegQuery("HKCU", k, "v"), 4294967295, "replaced by dword")
end)

T.table("written types", {
  { name = "sz expanded", type = "REG_SZ", data = "%ProgramFiles%\\x",
    want = utf16hex((Lua_ExpandEnv and Lua_ExpandEnv("%ProgramFiles%") or os.getenv("ProgramFiles")) .. "\\x"), t = 1 },
  { name = "expand stored as sz", type = "REG_EXPAND_SZ", data = "%ProgramFiles%\\x",
    want = utf16hex("%ProgramFiles%\\x"), t = 1 },
  { name = "number as text", type = "REG_SZ", data = 5, want = utf16hex("5"), t = 1 },
  { name = "nil data", type = "REG_SZ", data = nil, want = "0000", t = 1 },
  { name = "dword", type = "REG_DWORD", data = 0x01020304, want = "04030201", t = 4 },
  { name = "dword negative", type = "REG_DWORD", data = -2, want = "FEFFFFFF", t = 4 },
  { name = "dword text", type = "REG_DWORD", data = "16", want = "10000000", t = 4 },
  { name = "binary", type = "REG_BINARY", data = "0A1B", want = "0A1B", t = 3 },
  { name = "binary odd", type = "REG_BINARY", data = "ABC", want = "AB0C", t = 3 },
  { name = "binary empty", type = "REG_BINARY", data = "", want = "", t = 3 },
  { name = "binary bad digits repeat", type = "REG_BINARY", data = "12ZZ", want = "1212", t = 3 },
  { name = "lower-case type", type = "reg_sz", data = "x" },
  { name = "unknown type", type = "REG_QWORD", data = "1" },
}, function(c)
  local name = c.name:gsub(" ", "_")
  T.eq(Lua_RegAdd("HKCU", base .. "\\Write", name, c.type, c.data, true), true, "result")
  local t, hex = raw("Write", name)
  T.eq(t, c.t, "stored type")
  T.eq(hex, c.want, "stored bytes")
end)

T.case("bad roots write nothing", function()
  T.eq(Lua_RegAdd("hkcu", base .. "\\BadRoot", "v", "REG_SZ", "x", true), true, "lower-case root")
  T.eq(Lua_RegAdd(), true, "no arguments")
  T.ok(not haskey("BadRoot"), "no key")
end)

T.case("delete a value", function()
  local k = base .. "\\DelValue"
  Lua_RegAdd("HKCU", k, "a", "REG_SZ", "1", true)
  Lua_RegAdd("HKCU", k, "b", "REG_SZ", "2", true)
  T.eq(Lua_RegDel("HKCU", k, "a"), true, "delete")
  T.eq(Lua_RegQuery("HKCU", k, "a"), nil, "gone")
  T.eq(Lua_RegQuery("HKCU", k, "b"), "2", "sibling kept")
  T.eq(Lua_RegDel("HKCU", k .. "\\missing", "b"), true, "missing key")
  T.eq(Lua_RegDel("HKCU", k, nil), true, "nil name deletes the default value only")
  T.eq(Lua_RegQuery("HKCU", k, "b"), "2", "sibling still kept")
end)

T.case("delete a key tree", function()
  local k = base .. "\\Tree"
  for _, sub in ipairs({ "a\\b\\c\\d", "a\\b2", "e", "f\\g" }) do
    Lua_RegAdd("HKCU", k .. "\\" .. sub, "v", "REG_SZ", sub, true)
  end
  Lua_RegAdd("HKCU", base .. "\\TreeSibling", "v", "REG_SZ", "stay", true)
  T.ok(haskey("Tree\\a\\b\\c\\d"), "built")
  T.eq(Lua_RegDel("HKCU", k), true, "delete")
  T.ok(not haskey("Tree"), "tree gone")
  T.eq(Lua_RegQuery("HKCU", base .. "\\TreeSibling", "v"), "stay", "sibling kept")
  T.eq(Lua_RegDel("HKCU", k), true, "missing tree")
  T.eq(Lua_RegDel("hkcu", base .. "\\TreeSibling"), true, "bad root")
  T.eq(Lua_RegQuery("HKCU", base .. "\\TreeSibling", "v"), "stay", "bad root deletes nothing")
end)

T.case("an empty subkey never empties the root", function()
  T.eq(Lua_RegDel("HKCU", ""), true, "empty")
  T.eq(Lua_RegDel("HKCU", "\\"), true, "backslash")
  T.eq(Lua_RegDel("HKCU"), true, "missing")
  T.eq(Lua_RegQuery("HKCU", base .. "\\TreeSibling", "v"), "stay", "HKCU intact")
end)

-- Keys the system and other programs rely on are never deleted as a tree,
-- however the name is spelled; a marker below each shows the tree stayed.
local cv = "Software\\Microsoft\\Windows\\CurrentVersion"
T.table("well-known keys are never deleted", {
  { key = cv .. "\\Run", name = "Run" },
  { key = cv .. "\\Run\\", name = "Run, trailing backslash" },
  { key = cv .. "\\RunOnce", name = "RunOnce" },
  { key = cv .. "\\Uninstall\\", name = "Uninstall with an empty product name" },
  { key = cv .. "\\Uninstall\\\\", name = "Uninstall, doubled trailing backslash" },
  { key = (cv:gsub("Windows", "windows\\")) .. "\\UNINSTALL", name = "doubled inner backslash, other case" },
  { key = "\\" .. cv .. "\\Uninstall", name = "leading backslash" },
  { key = "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", name = "Wow6432Node" },
  { key = cv, name = "CurrentVersion" },
  { key = "Software\\Microsoft", name = "Microsoft" },
  { key = "Software\\Classes\\CLSID", name = "class ids" },
  { key = "Software\\Classes\\*\\shellex\\ContextMenuHandlers", name = "shell hooks" },
  { key = "Software\\Classes\\Directory\\Background\\shellex", name = "background hooks" },
  { key = "Software\\Classes", name = "classes" },
  { key = "Software", name = "Software" },
  { key = "Environment", name = "environment" },
}, function(c)
  local plain = c.key:gsub("\\+", "\\"):gsub("^\\", ""):gsub("\\$", "")
  local marker = plain .. "\\ZinTestMarker"
  T.eq(Lua_RegAdd("HKCU", marker, "v", "REG_SZ", "stay", true), true, "marker")
  T.eq(Lua_RegDel("HKCU", c.key), true, "result")
  T.eq(Lua_RegQuery("HKCU", marker, "v"), "stay", "tree kept")
  Lua_RegDel("HKCU", marker)
  T.eq(Lua_RegQuery("HKCU", marker, "v"), nil, "the marker itself is an ordinary key")
end)

T.table("product keys below well-known ones are deleted", {
  { key = cv .. "\\Uninstall\\ZinTestProduct" },
  { key = cv .. "\\Uninstall\\ZinTestProduct\\" },
  { key = "Software\\Classes\\CLSID\\{0ZinTest-0000}" },
  { key = base .. "\\Sub\\" },
}, function(c)
  local k = c.key:gsub("\\+$", "")
  Lua_RegAdd("HKCU", k .. "\\inner", "v", "REG_SZ", "x", true)
  T.eq(Lua_RegDel("HKCU", c.key), true, "result")
  T.eq(Lua_RegQuery("HKCU", k .. "\\inner", "v"), nil, "tree gone")
end)

T.case("shell folder variables", function()
  T.eq(Lua_RegVarByCSIDL("DESKTOP", 16), true, "set")
  local desktop
  if Lua_ExpandEnv then
    desktop = Lua_ExpandEnv("%DESKTOP%")
  else
    -- Read back through a path argument, which expands against the process environment.
    Lua_RegAdd("HKCU", base .. "\\Env", "d", "REG_SZ", "%DESKTOP%", true)
    desktop = Lua_RegQuery("HKCU", base .. "\\Env", "d")
  end
  T.ok(desktop and desktop:match("^C:\\.*\\Desktop$"), "desktop folder: " .. tostring(desktop))
  T.eq(Lua_RegVarByCSIDL("ZT_APPDATA", 26), true, "appdata")
  Lua_RegAdd("HKCU", base .. "\\Env", "a", "REG_SZ", "%ZT_APPDATA%\\P", true)
  T.ok((Lua_RegQuery("HKCU", base .. "\\Env", "a") or ""):match("^C:\\.*\\P$"), "appdata expanded")
  T.eq(Lua_RegVarByCSIDL("ZT_BAD", 9999), false, "unknown folder number")
  T.eq(Lua_RegVarByCSIDL("", 16), false, "empty name")
  T.eq(Lua_RegVarByCSIDL(), false, "no arguments")
end)

T.case("no arguments", function()
  T.eq(Lua_RegQuery(), nil, "query")
  T.eq(Lua_RegDel(), true, "del")
end)

-- Clean up (the whole test key).
Lua_RegDel("HKCU", base)
T.ok(not haskey(""), "test key removed")
return T.done()
