-- Deletes, moves and unregistration below the install folder never act
-- through a link. Driven by install_links.sh, which lays out (arg[1] is the
-- install folder, arg[2] a folder outside it):
--   inst\shell        -> link to out
--   inst\deep\inner   -> link to out
--   inst\real        a plain folder
-- Each row's file is made afresh in out and in inst\real before it runs.
local T = require "testlib"
local inst, out = arg[1], arg[2]

local function exists(p) return Lua_PathFileExists(p) end
local key = "Software\\ZinTest\\TestCom"

local function make(folder, c)
  if c.leaf == "sub" then
    Lua_CreateDirectory(folder .. "\\sub")
    T.write(folder .. "\\sub\\x.txt", "x")
  elseif c.leaf == "testcom.dll" then
    Lua_CopyFile("D:\\tests\\testcom.dll", folder .. "\\testcom.dll")
  else
    T.write(folder .. "\\" .. c.leaf, "x")
  end
  T.ok(exists(folder .. "\\" .. (c.probe or c.leaf)), "made " .. c.leaf)
end

-- Each row: what to call on a path below a folder (the link or the plain
-- folder), what it returns there, and the file whose presence shows whether
-- it acted. The function acts on the plain folder and is refused behind the
-- links (result `refused`, the outside file kept).
local rows = {
  { name = "DeleteFile", leaf = "keep.txt", run = function(p) return Lua_DeleteFile(p) end,
    done = true, refused = false },
  { name = "DeleteFileEx", leaf = "keep.txt", run = function(p) return Lua_DeleteFileEx(p) end,
    done = true, refused = false },
  { name = "DelFileRecursive, a file", leaf = "keep.txt",
    run = function(p) return select("#", Lua_DelFileRecursive(p)) end, done = 0, refused = 0 },
  { name = "DelFileRecursiveEx, a file", leaf = "keep.txt",
    run = function(p)
      local calls = 0
      local n = select("#", Lua_DelFileRecursiveEx(p, function() calls = calls + 1 end))
      return n + 10 * calls
    end, done = 0, refused = 0 },
  { name = "DelFileRecursive, a folder", leaf = "sub", probe = "sub\\x.txt",
    run = function(p) return select("#", Lua_DelFileRecursive(p)) end, done = 0, refused = 0 },
  { name = "DelFileRecursiveEx, a folder", leaf = "sub", probe = "sub\\x.txt",
    run = function(p) return select("#", Lua_DelFileRecursiveEx(p, function() end)) end,
    done = 0, refused = 0 },
  { name = "DeleteFile, a folder", leaf = "sub", probe = "sub\\x.txt",
    run = function(p) return Lua_DeleteFile(p) end, done = true, refused = false },
  { name = "MoveFile takes the source away", leaf = "move.txt",
    run = function(p) return Lua_MoveFile(p, p .. ".moved") end, done = true, refused = false },
  { name = "RenameFile takes the source away", leaf = "ren.txt",
    run = function(p) return Lua_RenameFile(p, p .. ".renamed") end, done = true, refused = false },
  { name = "RegSvr32 unregister", leaf = "testcom.dll",
    setup = function() Lua_RegAdd("HKCU", key, "Server", "REG_SZ", "marker", true) end,
    acted = function() return Lua_RegQuery("HKCU", key, "Server") == nil end,
    run = function(p) return Lua_RegSvr32(p, false) end, done = true, refused = false },
}

-- The link itself, given to the shell's delete, is refused too: the shell
-- would walk into it as into a folder.
T.case("shell delete of the link itself", function()
  global_install_path = inst
  make(out, { leaf = "keep.txt" })
  make(out, { leaf = "sub" })
  T.eq(Lua_DeleteFileEx(inst .. "\\shell"), false, "quiet delete refused")
  T.eq(Lua_DeleteFile(inst .. "\\shell"), false, "delete refused, no prompt")
  T.ok(exists(out .. "\\keep.txt") and exists(out .. "\\sub\\x.txt"), "outside files kept")
end)

-- Spellings of the install folder: as given, other case with forward
-- slashes and a trailing separator, with a doubled separator.
local spellings = {
  { "as given", inst },
  { "other spelling", (inst:upper():gsub("\\", "/")) .. "/" },
  { "doubled separator", (inst:gsub("^(%a:\\)", "%1\\")) },
}

for _, via in ipairs({ "shell", "deep\\inner" }) do
  T.table("through " .. via, rows, function(c)
    for _, sp in ipairs(spellings) do
      global_install_path = sp[2]
      make(out, c)
      if c.setup then c.setup() end
      local target = inst .. "\\" .. via .. "\\" .. c.leaf
      T.eq(c.run(target), c.refused, sp[1] .. ": result")
      T.ok(exists(out .. "\\" .. (c.probe or c.leaf)), sp[1] .. ": outside file kept")
      if c.acted then T.eq(c.acted(), false, sp[1] .. ": unregistration not run") end
    end
  end)
end

T.table("plain folder", rows, function(c)
  global_install_path = inst
  make(inst .. "\\real", c)
  if c.setup then c.setup() end
  local target = inst .. "\\real\\" .. c.leaf
  T.eq(c.run(target), c.done, "result")
  if c.acted then
    T.eq(c.acted(), true, "unregistration ran")
  else
    T.eq(exists(inst .. "\\real\\" .. (c.probe or c.leaf)), false, "acted")
  end
end)

-- regsvr32 is started for registration, refused for /u (either case or
-- spelling) behind a link.
T.case("regsvr32 options", function()
  global_install_path = inst
  make(out, { leaf = "testcom.dll" })
  make(inst .. "\\real", { leaf = "testcom.dll" })
  local dll = inst .. "\\shell\\testcom.dll"
  T.eq(Lua_RegistDll(dll, "/u /s"), false, "/u behind a link")
  T.eq(Lua_RegistDll(dll, "/s -U"), false, "-U behind a link")
  T.eq(Lua_RegistDll(inst .. "\\real\\testcom.dll", "/u /s"), true, "/u in a plain folder")
end)

-- Paths outside the install folder, and runs with no install folder, are
-- not judged here.
T.case("outside the install folder", function()
  global_install_path = inst .. "\\real"
  T.write(out .. "\\direct.txt", "x")
  T.eq(Lua_DeleteFileEx(out .. "\\direct.txt"), true, "direct outside path deleted")
  T.eq(exists(out .. "\\direct.txt"), false, "gone")
end)

global_install_path = nil
Lua_RegDel("HKCU", key)
return T.done()
