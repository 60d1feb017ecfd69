-- Deletes with a file held open by another process (driven by held.sh).
-- arg[1]: mode; arg[2]: path.
local T = require "testlib"
local mode, path = arg[1], arg[2]

if mode == "ex" then
  local calls = {}
  local r = table.pack(Lua_DelFileRecursiveEx(path, function(p, code) calls[#calls + 1] = { p, code } end))
  T.eq(r.n, 0, "no value")
  T.eq(#calls, 1, "callback called once")
  T.eq(calls[1] and calls[1][1], path .. "\\sub\\held.txt", "with the held file's path")
  T.eq(calls[1] and calls[1][2], 32, "with the sharing-violation code")
  T.eq(Lua_PathFileExists(path .. "\\sub\\held.txt"), true, "held file kept")
  T.eq(Lua_PathFileExists(path .. "\\other.txt"), false, "other files deleted")
  T.eq(Lua_PathFileExists(path .. "\\sub\\deep\\d.txt"), false, "deeper files deleted")
elseif mode == "retry" or mode == "ignore" then
  local r = Lua_DeleteFile(path)
  T.eq(r, true, "result after " .. mode)
  T.eq(Lua_PathFileExists(path), mode == "ignore", "path afterwards")
elseif mode == "abort" then
  Lua_DeleteFile(path)
  -- Never reached: Abort ends the process.
  return 7
end
return T.done()
