-- Lua_UnCompress7z: methods and branch filters, damaged archives, refused entry names.
local T = require "testlib"
local FX = "D:\\tests\\extract\\"
local STAGE = FX .. "stage\\"

local function exists(p)
  local f = io.open(p, "rb")
  if f then f:close() return true end
  return false
end

local PROG = T.read(STAGE .. "methods\\prog.exe")
local DATA = T.read(STAGE .. "methods\\data.bin")
T.ok(PROG and #PROG > 10000 and PROG:sub(1, 2) == "MZ", "staged PE file")
T.ok(DATA and #DATA > 10000, "staged data")

T.table("methods and filters", {
  { name = "lzma" }, { name = "lzma2" }, { name = "copy" }, { name = "bcj" }, { name = "bcj2" },
  { name = "arm" }, { name = "armt" }, { name = "arm64" }, { name = "ppc" }, { name = "sparc" },
  { name = "ia64" }, { name = "riscv" }, { name = "delta" }, { name = "nonsolid" },
  { name = "ppmd", fails = true },
}, function(c)
  local d = T.scratch("x7m_" .. c.name)
  local r = Lua_UnCompress7z(FX .. "m_" .. c.name .. ".7z", d, true)
  if c.fails then
    T.eq(r, false, "unsupported method fails")
    T.ok(not exists(d .. "\\prog.exe") and not exists(d .. "\\data.bin"), "nothing written")
    return
  end
  T.eq(r, true, "result")
  T.ok(T.read(d .. "\\prog.exe") == PROG, "prog.exe identical")
  T.ok(T.read(d .. "\\data.bin") == DATA, "data.bin identical")
end)

T.case("damaged archive: CRC error gives false, earlier entries stay", function()
  local d = T.scratch("x7dmg")
  T.eq(Lua_UnCompress7z(FX .. "damaged.7z", d, true), false, "result")
  T.eq(T.read(d .. "\\1.txt"), string.rep("file 1 ", 50), "entry before the damage")
  T.ok(not exists(d .. "\\2.txt"), "damaged entry not written")
  T.ok(not exists(d .. "\\3.txt"), "loop stopped")
end)

T.case("not an archive, empty and truncated files", function()
  local d = T.scratch("x7bad")
  local whole = T.read(FX .. "basic.7z")
  local cases = { ["junk.7z"] = "this is not a 7z archive", ["empty.7z"] = "",
                  ["short.7z"] = whole:sub(1, 40), ["nohead.7z"] = whole:sub(1, #whole - 10) }
  for name, bytes in pairs(cases) do
    T.write(d .. "\\" .. name, bytes)
    T.eq(Lua_UnCompress7z(d .. "\\" .. name, d, true), false, name)
  end
  T.ok(not exists(d .. "\\plain.txt"), "nothing extracted")
end)

-- Entry names that would leave the destination: refused, nothing outside.
local evil = {}
for line in io.lines(FX .. "evil.txt") do
  local n, name = line:match("^(%d+) (.*)$")
  evil[#evil + 1] = { name = name, file = FX .. "evil_" .. n .. ".7z" }
end
T.eq(#evil, 8, "evil archives listed")
T.table("refused entry names", evil, function(c)
  local base = T.scratch("x7evil")
  local d = base .. "\\dest"
  os.execute('mkdir "' .. d .. '"')
  T.eq(Lua_UnCompress7z(c.file, d, true), false, "result")
  T.ok(not exists(base .. "\\escape.txt"), "nothing beside the destination")
  T.ok(not exists(base .. "\\..\\escape.txt"), "nothing above")
  T.ok(not exists("C:\\escape.txt") and not exists("D:\\escape.txt"), "nothing at a root")
  T.ok(not exists(d .. "\\escape.txt"), "nothing inside under another name")
  T.ok(not exists(d .. "\\first.txt:ads"), "no alternate stream")
end)

return T.done()
