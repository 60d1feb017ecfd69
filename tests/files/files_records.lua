-- Produces the records of the file functions (checked by records.sh).
-- arg[1]: a scratch folder (D:\...).
local dir = arg[1]
Lua_CreateDirectory(dir .. "\\made\\two")
Lua_CreateDirectory(dir .. "\\made\\two")
Lua_CreateDirectory("")
Lua_CopyFile(dir .. "\\missing.txt", dir .. "\\x")
Lua_MoveFile(dir .. "\\missing.txt", dir .. "\\x")
Lua_RenameFile(dir .. "\\missing.txt", dir .. "\\x")
local f = dir .. "\\f.txt"
local h = io.open(f, "wb"); h:write("x"); h:close()
Lua_CopyFile(f, dir .. "\\g.txt")
Lua_CopyFile(f, f .. "\\under\\a\\file")
Lua_MoveFile(dir .. "\\g.txt", dir .. "\\h.txt")
Lua_RenameFile(dir .. "\\h.txt", dir .. "\\i.txt")
Lua_RenameFile(dir .. "\\i.txt", dir .. "\\nofolder\\j.txt")
Lua_DelFileRecursive(dir .. "\\made")
Lua_DelFileRecursiveEx(f)
Lua_DeleteFileAfterReboot(dir .. "\\missing.txt")
Lua_DelFileRecursive("%USERPROFILE%\\Documents")
return 0
