-- The recursive deleters: trees with read-only files, the current directory,
-- callbacks and their registry references, protected folders.
local T = require "testlib"

-- Child mode: started inside the folder to delete (see "current directory").
if arg[1] == "cwd-child" then
  local function cwd() local p = io.popen("cd"); local s = p:read("*l"); p:close(); return s end
  local here = cwd()
  local fn = arg[2] == "ex" and Lua_DelFileRecursiveEx or Lua_DelFileRecursive
  local n = select("#", fn(here))
  local after = cwd()
  local parent = here:match("^(.*)\\[^\\]+$")
  T.eq(n, 0, "no value")
  T.eq(after, parent, "current directory moved to the parent")
  T.eq(Lua_PathFileExists(here), false, "folder removed")
  return T.done()
end

local dir = T.scratch("files_rec")

local function tree(root)
  Lua_CreateDirectory(root .. "\\a\\b\\c")
  Lua_CreateDirectory(root .. "\\empty")
  T.write(root .. "\\top.txt", "t")
  T.write(root .. "\\a\\b\\c\\deep.txt", "d")
  T.write(root .. "\\a\\ro.txt", "r")
  T.write(root .. "\\a\\b\\ro2.dat", "r")
  os.execute('attrib +r "' .. root .. '\\a\\ro.txt" >nul')
  os.execute('attrib +r +h "' .. root .. '\\a\\b\\ro2.dat" >nul')
  return root
end

local function live_refs()
  local n = 0
  for k, v in pairs(debug.getregistry()) do
    if type(k) == "number" and k > 0 and type(v) ~= "number" then n = n + 1 end
  end
  return n
end
local function held(fn)
  for _, v in pairs(debug.getregistry()) do if v == fn then return true end end
  return false
end

T.table("recursive delete of a tree", {
  { name = "plain", fn = Lua_DelFileRecursive },
  { name = "ex", fn = Lua_DelFileRecursiveEx },
  { name = "ex with callback", fn = Lua_DelFileRecursiveEx, cb = true },
}, function(c)
  local root = tree(dir .. "\\t_" .. c.name:gsub(" ", "_"))
  local calls = 0
  local r = c.cb and table.pack(c.fn(root, function() calls = calls + 1 end)) or table.pack(c.fn(root))
  T.eq(r.n, 0, "existing folder gives no value")
  T.eq(Lua_PathFileExists(root), false, "tree removed with its read-only files")
  T.eq(calls, 0, "no failure reported")
  T.same(table.pack(c.fn(root)), { true }, 1, "missing path")
  T.eq(c.fn(nil), true, "nil path")
  -- A single file.
  local f = dir .. "\\single_" .. c.name:gsub(" ", "_") .. ".txt"
  T.write(f, "x")
  T.eq(select("#", c.fn(f)), 0, "file gives no value")
  T.eq(Lua_PathFileExists(f), false, "file removed")
end)

T.case("deleting the current directory", function()
  for _, mode in ipairs({ "plain", "ex" }) do
    local d = dir .. "\\cwd_" .. mode
    tree(d)
    -- Started in the folder by "start /D", so no shell keeps it as its own
    -- current directory.
    local ok, how, code = os.execute('start "" /wait /b /D "' .. d .. '" D:\\tests\\luahost.exe D:\\tests\\lua\\files_recursive.lua cwd-child ' .. mode)
    T.eq(code, 0, "child checks (" .. mode .. ")")
    T.eq(Lua_PathFileExists(d), false, "folder gone (" .. mode .. ")")
  end
end)

T.case("callback reference given back", function()
  local base = live_refs()
  local seen = {}
  local function cb(path, code) seen[#seen + 1] = { path, code, held(cb) } ; return 5 end
  -- Early failure path: the path does not exist.
  T.eq(Lua_DelFileRecursiveEx(dir .. "\\missing", cb), true, "missing path")
  T.eq(held(cb), false, "not held after the early return")
  -- Only the callback, no path.
  T.eq(Lua_DelFileRecursiveEx(cb), true, "callback alone")
  T.eq(held(cb), false, "not held after a call without a path")
  -- A read-only file given directly cannot be deleted: one call (path, 5).
  local f = dir .. "\\ro_direct.txt"
  T.write(f, "x")
  os.execute('attrib +r "' .. f .. '" >nul')
  T.eq(select("#", Lua_DelFileRecursiveEx(f, cb)), 0, "file gives no value")
  T.eq(#seen, 1, "callback called once")
  T.eq(seen[1] and seen[1][1], f, "with the path")
  T.eq(seen[1] and seen[1][2], 5, "with the access-denied code")
  T.eq(seen[1] and seen[1][3], true, "held while it runs")
  T.eq(held(cb), false, "given back afterwards")
  T.eq(live_refs(), base, "no reference left over")
  os.execute('attrib -r "' .. f .. '" >nul')
  os.remove(f)
  -- A value that is not a function is no callback, and is not popped away.
  T.eq(Lua_DelFileRecursiveEx(dir .. "\\missing", "not a function"), true, "text last")
  T.eq(live_refs(), base, "still no reference left over")
end)

-- Well-known folders are never deleted; a folder below one is.
T.case("protected folders", function()
  local profile = os.getenv("USERPROFILE")
  local docs = profile .. "\\Documents"
  T.eq(Lua_PathFileExists(docs), true, "Documents exists in this prefix")
  local forms = {
    { docs, "Documents" },
    { docs .. "\\", "trailing backslash" },
    { docs:upper(), "upper case" },
    { docs:lower() .. "\\\\", "lower case, doubled backslash" },
    { docs .. "\\..\\Documents", "with a parent step" },
    { (docs:gsub("\\", "/")), "forward slashes" },
    { "%USERPROFILE%\\Documents", "by variable" },
    { "%TEMP%\\", "temporary folder plus an empty name" },
    { "%LOCALAPPDATA%\\", "local application data plus an empty name" },
    { "%APPDATA%", "roaming application data" },
    { profile, "the profile" },
    { profile .. "\\..", "the users folder" },
    { "%ProgramData%", "ProgramData" },
    { "%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs\\", "common programs" },
    { "%APPDATA%\\Microsoft\\Windows\\Start Menu", "start menu" },
    { "%PUBLIC%", "Public" },
    { "%SystemRoot%\\system32", "System32" },
  }
  for _, f in ipairs(forms) do
    local target = Lua_ExpandEnv(f[1])
    T.ok(Lua_PathFileExists(target), "exists: " .. f[2])
    local marker = target:gsub("[\\/]+$", "") .. "\\zt_keep_" .. math.random(1, 1e9) .. ".txt"
    T.write(marker, "keep")
    local calls = 0
    T.eq(select("#", Lua_DelFileRecursive(f[1])), 0, "plain: no value for " .. f[2])
    T.eq(select("#", Lua_DelFileRecursiveEx(f[1], function() calls = calls + 1 end)), 0, "ex: no value for " .. f[2])
    T.eq(Lua_DeleteFileEx(f[1]), false, "quiet shell delete refused for " .. f[2])
    T.eq(Lua_DeleteFile(f[1]), false, "shell delete refused without a prompt for " .. f[2])
    T.eq(calls, 0, "no callback for " .. f[2])
    T.eq(T.read(marker), "keep", "content kept: " .. f[2])
    os.remove(marker)
  end
  -- A product folder below Documents is deleted as usual.
  local sub = docs .. "\\zt_product_" .. math.random(1, 1e9)
  tree(sub)
  T.eq(select("#", Lua_DelFileRecursive(sub)), 0, "below Documents: no value")
  T.eq(Lua_PathFileExists(sub), false, "below Documents: deleted")
end)

-- Every function of this group called with no arguments returns normally.
T.case("no arguments", function()
  local names = { "Lua_CreateDirectory", "Lua_CopyFile", "Lua_MoveFile", "Lua_RenameFile",
    "Lua_DeleteFile", "Lua_DeleteFileEx", "Lua_DelFileRecursive", "Lua_DelFileRecursiveEx",
    "Lua_DeleteFileAfterReboot", "Lua_PathFileExists", "Lua_PathYetAnotherMakeUniqueName",
    "Lua_GetTempPath", "Lua_GetTempFileName", "Lua_ExpandEnv", "Lua_GetModuleFileName" }
  for _, n in ipairs(names) do
    T.eq(type(_G[n]), "function", n .. " registered")
    local ok, err = pcall(_G[n])
    T.ok(ok, n .. " raised " .. tostring(err))
  end
end)

Lua_DelFileRecursive(dir)
T.eq(Lua_PathFileExists(dir), false, "scratch folder removed")
return T.done()
