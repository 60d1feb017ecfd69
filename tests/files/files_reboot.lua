-- Lua_DeleteFileAfterReboot: the request as the platform records it.
local T = require "testlib"
local dir = T.scratch("files_reboot")

local function pending()
  local p = io.popen('reg query "HKLM\\System\\CurrentControlSet\\Control\\Session Manager" /v PendingFileRenameOperations 2>nul')
  local s = p:read("*a")
  p:close()
  return s:lower()
end

T.case("scheduled deletions", function()
  local f = dir .. "\\later.txt"
  T.write(f, "x")
  local missing = dir .. "\\never_there.txt"
  T.eq(Lua_DeleteFileAfterReboot(missing), true, "missing path")
  T.eq(Lua_DeleteFileAfterReboot(f), true, "existing file scheduled")
  T.eq(Lua_PathFileExists(f), true, "file still there until the reboot")
  local folder = dir .. "\\later_dir"
  Lua_CreateDirectory(folder)
  T.eq(Lua_DeleteFileAfterReboot(folder), true, "folder scheduled")
  local reg = pending()
  T.ok(reg:find(f:lower(), 1, true) ~= nil, "file in PendingFileRenameOperations: " .. reg)
  T.ok(reg:find(folder:lower(), 1, true) ~= nil, "folder in PendingFileRenameOperations")
  T.ok(reg:find(missing:lower(), 1, true) == nil, "missing path not scheduled")
end)

return T.done()
