-- Lua_UnCompress7z: arguments, resource and file mode, folders, read-only files.
local T = require "testlib"
local FX = "D:\\tests\\extract\\"
local STAGE = FX .. "stage\\"

local function isdir(p)
  return os.execute('if exist "' .. p .. '\\" (exit 0) else (exit 1)') == true
end
local function exists(p)
  local f = io.open(p, "rb")
  if f then f:close() return true end
  return false
end
-- The attribute letters that attrib shows for a file ("A", "R", ...).
local function attrs(p)
  local h = io.popen('attrib "' .. p .. '"')
  local line = h:read("*l") or ""
  h:close()
  local at = line:find(p, 1, true)
  return at and line:sub(1, at - 1):gsub("%s", "") or nil
end
local function readonly(p)
  local a = attrs(p)
  return a ~= nil and a:find("R", 1, true) ~= nil
end
local function fresh(tag)
  local d = T.scratch(tag)
  T.ok(isdir(d), "scratch folder " .. d)
  return d
end
-- The files of tests/fixtures/payload-small (the "APP.7Z" resource).
local SMALL = { ["readme.txt"] = "readme of the small payload\n", ["a\\b.txt"] = "alpha\n",
                ["sub\\hello.bin"] = "hello" }
local function check_small(d, what)
  for rel, want in pairs(SMALL) do
    local got = T.read(d .. "\\" .. rel)
    if got then got = got:gsub("\r\n", "\n") end
    T.eq(got, want, what .. ": " .. rel)
  end
end

T.case("missing destination: false, nothing created", function()
  local base = fresh("x7miss")
  local dest = base .. "\\nothere"
  T.eq(Lua_UnCompress7z("APP.7Z", dest), false, "resource mode")
  T.eq(Lua_UnCompress7z(FX .. "basic.7z", dest, true), false, "file mode")
  T.ok(not isdir(dest), "destination not created")
  T.eq(Lua_UnCompress7z("APP.7Z", nil), false, "nil destination")
end)

T.table("argument counts outside 2..5 do nothing", {
  { args = {} },
  { args = { "APP.7Z" } },
  { args = { "APP.7Z", "C:\\", false, false, false, false } },
}, function(c)
  local r = { Lua_UnCompress7z(table.unpack(c.args)) }
  T.eq(#r, 1, "one result")
  T.eq(r[1], false, "result")
end)

T.case("entries a/b/c.txt and folder a/d", function()
  local d = fresh("x7basic")
  T.eq(Lua_UnCompress7z(FX .. "basic.7z", d, true), true, "result")
  T.ok(isdir(d .. "\\a"), "a")
  T.ok(isdir(d .. "\\a\\b"), "a\\b")
  T.ok(isdir(d .. "\\a\\d"), "a\\d")
  T.eq(T.read(d .. "\\a\\b\\c.txt"), "c content\r\n", "c.txt")
  T.eq(T.read(d .. "\\plain.txt"), "plain\r\n", "plain.txt")
  T.eq(attrs(d .. "\\ro.txt"), "AR", "ro.txt as stored")
  T.eq(attrs(d .. "\\plain.txt"), "A", "plain.txt as stored")
end)

T.case("read-only file is overwritten and gets the stored attributes", function()
  local d = fresh("x7ro")
  T.write(d .. "\\plain.txt", "old read-only plain")
  T.write(d .. "\\ro.txt", "old ro")
  os.execute('attrib +r "' .. d .. '\\plain.txt"')
  os.execute('attrib +r "' .. d .. '\\ro.txt"')
  T.ok(readonly(d .. "\\plain.txt"), "precondition: read-only")
  T.eq(Lua_UnCompress7z(FX .. "basic.7z", d, true), true, "result")
  T.eq(T.read(d .. "\\plain.txt"), "plain\r\n", "plain.txt replaced")
  T.eq(T.read(d .. "\\ro.txt"), "read-only in the archive\r\n", "ro.txt replaced")
  T.eq(attrs(d .. "\\plain.txt"), "A", "plain.txt: stored attributes, not read-only")
  T.eq(attrs(d .. "\\ro.txt"), "AR", "ro.txt: stored read-only")
  -- Extracting again over the stored read-only file works too.
  T.eq(Lua_UnCompress7z(FX .. "basic.7z", d, true), true, "second run over read-only")
end)

T.case("resource mode: name, other letter case, numeric id, twice", function()
  local d1, d2, d3 = fresh("x7res1"), fresh("x7res2"), fresh("x7res3")
  T.eq(Lua_UnCompress7z("APP.7Z", d1), true, "APP.7Z")
  check_small(d1, "APP.7Z")
  T.eq(Lua_UnCompress7z("App.7z", d2, false), true, "App.7z")
  check_small(d2, "App.7z")
  T.eq(Lua_UnCompress7z(77, d3, nil), true, "id 77")
  check_small(d3, "id 77")
  T.eq(Lua_UnCompress7z("77", d1), true, "id \"77\" (reads as a number), second run")
  check_small(d1, "second run")
  T.eq(Lua_UnCompress7z(78, d1), false, "missing id")
  T.eq(Lua_UnCompress7z("NOSUCH.7Z", d1), false, "missing name")
end)

T.case("third argument: only the boolean true selects file mode", function()
  local d = fresh("x7mode")
  for _, v in ipairs({ 1, "true", 0 }) do
    T.eq(Lua_UnCompress7z(FX .. "basic.7z", d, v), false, "resource named like a path, " .. tostring(v))
  end
  T.ok(not exists(d .. "\\plain.txt"), "nothing written")
  T.eq(Lua_UnCompress7z("APP.7Z", d, true), false, "file mode: no file APP.7Z")
end)

T.case("file mode: archive path with an environment variable", function()
  local tmp = os.getenv("TEMP")
  local name = string.format("zt_x7env_%d.7z", math.random(1, 1e9))
  T.write(tmp .. "\\" .. name, T.read(FX .. "basic.7z"))
  local d = fresh("x7env")
  T.eq(Lua_UnCompress7z("%TEMP%\\" .. name, d, true), true, "expanded path")
  T.eq(T.read(d .. "\\a\\b\\c.txt"), "c content\r\n", "c.txt")
  T.eq(Lua_UnCompress7z("%NOSUCHVAR_X7%\\" .. name, d, true), false, "undefined variable stays")
  os.remove(tmp .. "\\" .. name)
end)

T.case("destination with an environment variable", function()
  local d = fresh("x7envd")
  local tmp = os.getenv("TEMP")
  T.eq(d:sub(1, #tmp), tmp, "scratch below TEMP")
  T.eq(Lua_UnCompress7z("APP.7Z", "%TEMP%" .. d:sub(#tmp + 1)), true, "result")
  check_small(d, "expanded destination")
end)

T.case("callbacks: onFileDone once per file with its full path", function()
  local d = fresh("x7done")
  local seen = {}
  T.eq(Lua_UnCompress7z(FX .. "basic.7z", d, true, function(p) seen[#seen + 1] = p end), true, "result")
  table.sort(seen)
  T.same(seen, { d .. "\\a\\b\\c.txt", d .. "\\plain.txt", d .. "\\ro.txt" }, 4, "files done")
  -- A non-function fifth argument takes neither callback.
  local called = false
  T.eq(Lua_UnCompress7z(FX .. "basic.7z", d, true, function() called = true end, 5), true, "five args")
  T.eq(called, false, "fourth not taken when fifth is not a function")
  -- A function in the third place is not a callback.
  T.eq(Lua_UnCompress7z("APP.7Z", d, function() called = true end), true, "three args")
  T.eq(called, false, "third not taken")
end)

T.case("callback references are given back on every path", function()
  local function held()
    local n = 0
    for _, v in pairs(debug.getregistry()) do if type(v) == "function" then n = n + 1 end end
    return n
  end
  local d = fresh("x7refs")
  local before = held()
  local f, g = function() end, function() return 1 end
  Lua_UnCompress7z("APP.7Z", d .. "\\missing", false, f, g)  -- missing destination
  Lua_UnCompress7z("NOSUCH", d, false, f, g)                 -- missing resource
  Lua_UnCompress7z(FX .. "nosuch.7z", d, true, f, g)         -- missing file
  Lua_UnCompress7z(FX .. "damaged.7z", d, true, f, g)        -- decoder error
  Lua_UnCompress7z("APP.7Z", d, false, f, g)                 -- success
  Lua_UnCompress7z("APP.7Z", d, false, f)                    -- four arguments
  T.eq(held(), before, "functions held in the registry")
end)

return T.done()
