-- Lua_UnCompress7z: debug-output records, captured from a child run.
local T = require "testlib"
local FX = "D:\\tests\\extract\\"

local dir = T.scratch("x7rec")
local dest = dir .. "\\dest"
os.execute('mkdir "' .. dest .. '"')
local child = dir .. "\\child.lua"
-- Each step is fenced by "STEP n" records written with Lua_Logout.
local steps = {
  'Lua_UnCompress7z("APP.7Z", DEST)',
  'Lua_UnCompress7z(77, DEST)',
  'Lua_UnCompress7z("APP.7Z", DEST .. "\\\\missing")',
  'Lua_UnCompress7z("NOSUCH", DEST)',
  'Lua_UnCompress7z(FX .. "basic.7z", DEST, true)',
  'Lua_UnCompress7z(FX .. "nosuch.7z", DEST, true)',
  'Lua_UnCompress7z(FX .. "damaged.7z", DEST, true)',
  'Lua_UnCompress7z(FX .. "evil_0.7z", DEST, true)',
  'Lua_UnCompress7z("APP.7Z")',
}
local src = { string.format("DEST = %q FX = %q", dest, FX) }
for i, s in ipairs(steps) do
  src[#src + 1] = string.format('Lua_Logout("STEP %d") %s', i, s)
end
src[#src + 1] = 'Lua_Logout("STEP END") return 0'
T.write(child, table.concat(src, "\n"))
local out = dir .. "\\records.txt"
os.execute(string.format('D:\\tests\\dbgcapture.exe "%s" D:\\tests\\luahost.exe "%s"', out, child))

-- Records of each step, "xm " removed.
local got, cur = {}, nil
for line in io.lines(out) do
  local rec = line:match("^xm (.*)$")
  if rec then
    local step = rec:match("^STEP (%w+)$")
    if step then cur = tonumber(step) or "end"; got[cur] = {}
    elseif type(cur) == "number" then table.insert(got[cur], rec) end
  end
end

local F = "Lua_UnCompress7z"
local OK = "UnCompress successful.\\r\\n"
local FAILED = "Fun:" .. F .. ", Description: UnCompress failed.!\\r\\n"
local want = {
  { "UnCompress APP.7Z to " .. dest .. " .\\r\\n", OK },
  { OK },
  { "Fun:" .. F .. ", Description:" .. dest .. "\\missing it's not exists!\\r\\n" },
  { "Fun:" .. F .. " ,LoadResource failed!\\r\\n" },
  { "UnCompress " .. FX .. "basic.7z to " .. dest .. " .\\r\\n", OK },
  { "Fun:" .. F .. ", Description:" .. FX .. "nosuch.7z it's not exists!\\r\\n" },
  { "UnCompress " .. FX .. "damaged.7z to " .. dest .. " .\\r\\n", FAILED },
  { "UnCompress " .. FX .. "evil_0.7z to " .. dest .. " .\\r\\n",
    "Fun:" .. F .. ", Description: entry ../escape.txt leaves the destination folder, refused!\\r\\n",
    FAILED },
  { "Fun:" .. F .. ", Description: expects 2 to 5 arguments, got 1!\\r\\n" },
}
T.table("records", want, function(c)
  local i
  for k, v in ipairs(want) do if v == c then i = k end end
  local g = got[i] or {}
  T.eq(#g, #c, "number of records of step " .. i .. " (" .. steps[i] .. ")")
  for k = 1, math.max(#g, #c) do T.eq(g[k], c[k], "record " .. k) end
end)

return T.done()
