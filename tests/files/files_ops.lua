-- Files and folders: create, copy, move, rename, shell deletes, path queries.
local T = require "testlib"
local dir = T.scratch("files_ops")

local function exists(p) return Lua_PathFileExists(p) end

T.case("create directory", function()
  local deep = dir .. "\\a\\b\\c"
  T.eq(exists(dir .. "\\a"), false, "first level missing before")
  T.eq(Lua_CreateDirectory(deep), true, "three missing levels")
  T.eq(exists(deep), true, "deepest level exists")
  T.eq(Lua_CreateDirectory(deep), true, "existing folder")
  T.eq(Lua_CreateDirectory(""), false, "empty path")
  T.eq(Lua_CreateDirectory(nil), false, "nil path")
  -- Expansion: %TEMP% is the prefix's temporary folder.
  local name = "zt_env_" .. math.random(1, 1e9)
  T.eq(Lua_CreateDirectory("%TEMP%\\" .. name), true, "expanded path")
  T.eq(exists(os.getenv("TEMP") .. "\\" .. name), true, "expanded folder exists")
  os.execute('rmdir "' .. os.getenv("TEMP") .. "\\" .. name .. '"')
end)

T.table("copy and move", {
  { name = "copy", fn = Lua_CopyFile, keeps_source = true },
  -- Wine's shell does not create missing levels of a move destination.
  { name = "move", fn = Lua_MoveFile, keeps_source = false, make_parent = true },
}, function(c)
  local src, dst = dir .. "\\" .. c.name .. "_src.txt", dir .. "\\" .. c.name .. "_dst.txt"
  -- A missing source: false, the destination untouched.
  T.write(dst, "old")
  T.eq(c.fn(dir .. "\\missing.txt", dst), false, "missing source")
  T.eq(T.read(dst), "old", "destination untouched")
  T.eq(c.fn(nil, dst), false, "nil source")
  -- Overwrites without asking.
  T.write(src, "new " .. c.name)
  T.eq(c.fn(src, dst), true, "existing source")
  T.eq(T.read(dst), "new " .. c.name, "destination content")
  T.eq(exists(src), c.keeps_source, "source afterwards")
  -- A folder with contents, into a destination folder that does not exist yet.
  local tree = dir .. "\\" .. c.name .. "_tree"
  Lua_CreateDirectory(tree .. "\\sub")
  T.write(tree .. "\\sub\\f.txt", "f")
  if c.make_parent then Lua_CreateDirectory(dir .. "\\" .. c.name .. "_out") end
  T.eq(c.fn(tree, dir .. "\\" .. c.name .. "_out\\tree"), true, "folder")
  T.eq(T.read(dir .. "\\" .. c.name .. "_out\\tree\\sub\\f.txt"), "f", "folder content arrived")
  T.eq(exists(tree), c.keeps_source, "source folder afterwards")
end)

T.case("rename", function()
  local a, b = dir .. "\\ren_a.txt", dir .. "\\ren_b.txt"
  T.eq(Lua_RenameFile(dir .. "\\missing", b), false, "missing old path")
  T.write(a, "A")
  T.write(b, "B")
  T.eq(Lua_RenameFile(a, b), true, "replaces an existing file")
  T.eq(T.read(b), "A", "new path content")
  T.eq(exists(a), false, "old path gone")
  T.eq(Lua_RenameFile(b, dir .. "\\nofolder\\x.txt"), false, "into a missing folder")
  T.eq(Lua_RenameFile(b, nil), false, "empty new path")
  T.eq(T.read(b), "A", "file kept after failures")
end)

T.table("shell deletes", {
  { name = "prompt delete", fn = Lua_DeleteFile },
  { name = "quiet delete", fn = Lua_DeleteFileEx },
}, function(c)
  T.eq(c.fn(dir .. "\\missing.txt"), true, "missing file")
  T.eq(c.fn(dir .. "\\missing\\deeper"), true, "missing folder")
  T.eq(c.fn(nil), true, "nil path")
  local f = dir .. "\\del.txt"
  T.write(f, "x")
  T.eq(c.fn(f), true, "file")
  T.eq(exists(f), false, "file gone")
  local tree = dir .. "\\deltree"
  Lua_CreateDirectory(tree .. "\\a\\b")
  T.write(tree .. "\\a\\b\\f.txt", "x")
  T.eq(c.fn(tree), true, "folder with contents")
  T.eq(exists(tree), false, "folder gone")
  -- Not moved to the recycle bin: nothing of it is left anywhere to restore
  -- (checked as far as the prefix shows: the folder is gone).
end)

T.case("delete after reboot, missing path", function()
  T.eq(Lua_DeleteFileAfterReboot(dir .. "\\missing.txt"), true, "missing path")
  T.eq(Lua_DeleteFileAfterReboot(), true, "no argument")
end)

T.case("path queries", function()
  T.eq(Lua_PathFileExists(dir), true, "folder exists")
  T.eq(Lua_PathFileExists(dir .. "\\missing"), false, "missing")
  T.eq(Lua_PathFileExists("%TEMP%"), false, "not expanded")
  T.eq(Lua_PathFileExists(), false, "no argument")

  local f = dir .. "\\uniq.txt"
  T.write(f, "x")
  local u = Lua_PathYetAnotherMakeUniqueName(f)
  T.ok(type(u) == "string" and u ~= "" and u ~= f, "unique name differs: " .. tostring(u))
  T.eq(u:sub(1, #dir + 1):lower(), (dir .. "\\"):lower(), "same folder")
  T.eq(Lua_PathFileExists(u), false, "unique name does not exist")
  T.eq(Lua_PathYetAnotherMakeUniqueName(string.rep("x", 400)), "", "too long gives the empty text")
  T.eq(type(Lua_PathYetAnotherMakeUniqueName()), "string", "no argument gives text")

  local tmp = Lua_GetTempPath()
  local lad = os.getenv("LOCALAPPDATA")
  T.ok(lad ~= nil, "LOCALAPPDATA set")
  T.eq(tmp:lower(), (lad or ""):lower(), "local application data folder")
  T.ok(tmp:sub(-1) ~= "\\", "no trailing backslash")
  T.ok((os.getenv("TEMP") or ""):lower() ~= tmp:lower(), "not the temporary folder")

  local t1 = Lua_GetTempFileName(dir, "JsZip")
  T.ok(type(t1) == "string", "temp file name")
  T.eq(t1 and t1:sub(1, #dir + 4):lower(), (dir .. "\\JsZ"):lower(), "folder and three prefix units")
  T.eq(t1 and T.read(t1), "", "created empty")
  local t2 = Lua_GetTempFileName("%TEMP%", "zt")
  T.eq(t2 and t2:sub(1, #os.getenv("TEMP")):lower(), os.getenv("TEMP"):lower(), "expanded folder")
  if t2 then os.remove(t2) end
  T.eq(Lua_GetTempFileName(dir .. "\\missing", "x"), nil, "missing folder gives nil")

  T.eq(Lua_ExpandEnv("a", "%TEMP%"), os.getenv("TEMP"), "last value expanded")
  T.eq(Lua_ExpandEnv("%NOSUCHVARIABLE%\\x"), "%NOSUCHVARIABLE%\\x", "undefined variable kept")
  T.eq(Lua_ExpandEnv(5), "5", "number as text")
  T.eq(Lua_ExpandEnv(), "", "no argument")
  T.eq(Lua_ExpandEnv("%TEMP%" .. string.rep("y", 300)), "", "too long gives the empty text")

  local own = Lua_GetModuleFileName()
  T.ok(own:lower():find("luahost.exe$") ~= nil, "own path: " .. own)
  T.eq(Lua_GetModuleFileName("nosuchmodule.dll"), own, "module not loaded")
  T.eq(Lua_GetModuleFileName(nil), own, "nil name")
  T.ok(Lua_GetModuleFileName("kernel32.dll"):lower():find("kernel32.dll$") ~= nil, "loaded module")
end)

-- A path argument longer than 260 units once expanded is the empty path.
T.case("long paths", function()
  local long = dir .. "\\" .. string.rep("L", 300)
  T.eq(Lua_CreateDirectory(long), false, "create")
  T.eq(Lua_CopyFile(long, dir .. "\\x"), false, "copy")
  T.eq(Lua_DeleteFile(long), true, "delete")
  T.eq(Lua_DelFileRecursive(long), true, "recursive delete")
  T.eq(Lua_GetTempFileName(long, "x"), nil, "temp file")
end)

Lua_DelFileRecursive(dir)
T.eq(Lua_PathFileExists(dir), false, "scratch folder removed")
return T.done()
