-- Lua_ExtractResource of the test host's own resources.
local T = require "testlib"

local scratch = T.scratch("res")
local uninst = T.read("D:\\luac\\luahost\\UNINSTSCRIPT.LUAC")
local numeric = T.read("D:\\tests\\shell\\res_numeric.txt")
local archive = T.read("D:\\payload\\luahost.7z")
local stored = T.read("D:\\payload\\luahost.7z.swapped")
T.ok(uninst and numeric and archive and stored, "reference files")
T.eq(archive and archive:sub(1, 2), "7z", "archive signature")

local n = 0
local function out()
  n = n + 1
  return string.format("%s\\out%d.bin", scratch, n)
end

T.table("extract", {
  { name = "chunk by name", type = "LUA", res = "UNINSTSCRIPT.LUAC", want = uninst },
  { name = "names ignore case", type = "lua", res = "uninstscript.luac", want = uninst },
  { name = "numeric id", type = "LUA", res = 7, want = numeric },
  { name = "numeric text", type = "LUA", res = "7", want = numeric },
  { name = "low 16 bits of the id", type = "LUA", res = 65536 + 7, want = numeric },
  { name = "payload exchanged back", type = "_7Z", res = "APP.7Z", want = archive },
  { name = "other case of _7Z is not exchanged", type = "_7z", res = "APP.7Z", want = stored },
}, function(c)
  local path = out()
  T.eq(Lua_ExtractResource(c.type, c.res, path), true, "result")
  local got = T.read(path)
  T.ok(got == c.want, string.format("bytes (%s of %s)", got and #got or "no file", c.want and #c.want or "?"))
end)

T.case("payload twice gives identical files", function()
  local a, b = out(), out()
  T.eq(Lua_ExtractResource("_7Z", "APP.7Z", a), true, "first")
  T.eq(Lua_ExtractResource("_7Z", "APP.7Z", b), true, "second")
  local x, y = T.read(a), T.read(b)
  T.ok(x and x == y, "identical")
  T.ok(x == archive, "bytes 0 and 1 exchanged relative to the resource")
  T.eq(x and x:sub(3), stored:sub(3), "the rest unchanged")
end)

T.case("an existing file is replaced", function()
  local path = out()
  T.write(path, string.rep("x", #uninst + 5000))
  T.eq(Lua_ExtractResource("LUA", "UNINSTSCRIPT.LUAC", path), true, "result")
  T.ok(T.read(path) == uninst, "truncated and rewritten")
end)

T.table("failures", {
  { name = "missing name", type = "LUA", res = "NOSUCH.LUAC" },
  { name = "missing id", type = "LUA", res = 8 },
  { name = "missing type", type = "NOTYPE", res = "UNINSTSCRIPT.LUAC" },
  { name = "id 0", type = "LUA", res = 0 },
  { name = "nothing", type = nil, res = nil },
}, function(c)
  local path = out()
  T.eq(Lua_ExtractResource(c.type, c.res, path), false, "result")
  T.eq(T.read(path), nil, "no file")
end)

T.case("output that cannot be created", function()
  T.eq(Lua_ExtractResource("LUA", "UNINSTSCRIPT.LUAC", scratch .. "\\no\\such\\dir\\x"), false, "missing folder")
  T.eq(Lua_ExtractResource("LUA", "UNINSTSCRIPT.LUAC", nil), false, "no path")
  T.eq(Lua_ExtractResource("LUA", "UNINSTSCRIPT.LUAC", scratch), false, "a folder")
  T.eq(Lua_ExtractResource(), false, "no arguments")
end)

return T.done()
