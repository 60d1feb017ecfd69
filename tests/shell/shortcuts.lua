-- Lua_CreateShortcut: shell links read back through IShellLinkW, internet shortcuts.
local T = require "testlib"

local TB = "D:\\tests\\"
local scratch = T.scratch("lnk")
local target = TB .. "dummy.exe"

-- The saved link's properties, or nil when it does not load.
local function readlink(path, url)
  local out = scratch .. "\\lnkread.txt"
  os.remove(out)
  local _, _, code = os.execute(string.format('%slnkread.exe %s"%s" "%s"', TB, url and "--url " or "", path, out))
  if code ~= 0 then return nil end
  local r = {}
  for k, v in (T.read(out) or ""):gmatch("(%w+)=([^\n]*)") do r[k] = v end
  return r
end

T.case("link in a folder that does not exist yet", function()
  local link = scratch .. "\\new\\deeper\\a.lnk"
  T.eq(Lua_CreateShortcut(target, link), true, "created")
  local r = readlink(link)
  T.ok(r, "link loads")
  if not r then return end
  T.eq(r.target, target, "target")
  T.eq(r.workdir, "D:\\tests", "working directory is the target's folder")
  T.eq(r.args, "", "no arguments")
  T.eq(r.desc, "", "no description")
end)

T.table("arguments and description", {
  { name = "three values", args = { "/menu" }, n = 3, want_args = "", want_desc = "" },
  { name = "four values, nil last", args = { "/menu", nil }, n = 4, want_args = "/menu", want_desc = "" },
  { name = "both", args = { "/a \"b c\"", "演示 product" }, n = 4, want_args = "/a \"b c\"", want_desc = "演示 product" },
  { name = "nil arguments", args = { nil, "only desc" }, n = 4, want_args = "", want_desc = "only desc" },
  { name = "numbers", args = { 5, 6 }, n = 4, want_args = "5", want_desc = "6" },
  { name = "five values", args = { "/x", "d", "extra" }, n = 5, want_args = "/x", want_desc = "d" },
}, function(c)
  local link = string.format("%s\\args_%s.lnk", scratch, c.name:gsub("[^%w]", "_"))
  T.eq(Lua_CreateShortcut(target, link, table.unpack(c.args, 1, c.n - 2)), true, "created")
  local r = readlink(link)
  T.ok(r, "link loads")
  if not r then return end
  T.eq(r.args, c.want_args, "arguments")
  T.eq(r.desc, c.want_desc, "description")
  T.eq(r.target, target, "target")
end)

T.case("target and link path are expanded", function()
  local temp = os.getenv("TEMP")
  local dir = scratch .. "\\App Folder"
  os.execute('mkdir "' .. dir .. '"')
  T.write(dir .. "\\tool.exe", "MZ")
  local rel = dir:sub(#temp + 1)
  local link = "%TEMP%" .. rel .. "\\tool.lnk"
  T.eq(Lua_CreateShortcut("%TEMP%" .. rel .. "\\tool.exe", link, "-x", "d"), true, "created")
  local r = readlink(dir .. "\\tool.lnk")
  T.ok(r, "link saved at the expanded path")
  if not r then return end
  T.eq(r.target, dir .. "\\tool.exe", "expanded target")
  T.eq(r.workdir, dir, "expanded working directory")
end)

T.case("URL target writes an internet shortcut", function()
  local link = scratch .. "\\web\\site.url"
  local url = "http://127.0.0.1/zin?x=1"
  T.eq(Lua_CreateShortcut(url, link, "/menu", "ignored"), true, "created")
  local r = readlink(link, true)
  T.ok(r, "internet shortcut loads")
  if r then T.eq(r.url, url, "url") end
  local text = T.read(link) or ""
  T.ok(text:find("URL=" .. url, 1, true), "file names the URL")
  T.ok(not text:find("/menu", 1, true), "arguments ignored")
end)

T.case("failures return false", function()
  T.eq(Lua_CreateShortcut(), false, "no arguments")
  T.eq(Lua_CreateShortcut(target, ""), false, "empty link path")
  T.eq(Lua_CreateShortcut(target, nil, "/a", "d"), false, "nil link path")
end)

return T.done()
