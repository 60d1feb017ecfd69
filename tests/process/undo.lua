-- Lua_AddUndoStep: a step goes into the install folder's Uninst.tx\undo as a
-- full path and its parameters, one a line; a program that is not a full
-- path, a parameter with a line break and a run without an install folder
-- are refused and keep nothing.
local T = require "testlib"
local dir = T.scratch("undo")
local cmd = Lua_ExpandEnv("%SystemRoot%\\System32\\cmd.exe")
local file = dir .. "\\Uninst.tx\\undo"

T.case("no install folder", function()
  global_install_path = nil
  T.eq(Lua_AddUndoStep(cmd, "/c echo x"), false, "refused without an install folder")
end)

global_install_path = dir
T.table("steps", {
  { name = "service", program = cmd, params = "/c echo one", ok = true },
  { name = "expanded program", program = "%SystemRoot%\\System32\\cmd.exe", params = "/c echo two", ok = true },
  { name = "relative program", program = "cmd.exe", params = "/c echo three", ok = false },
  { name = "line break", program = cmd, params = "/c echo four\r\nC:\\x.exe\t", ok = false },
}, function(c)
  T.eq(Lua_AddUndoStep(c.program, c.params), c.ok, "result")
end)

T.case("file", function()
  T.eq(T.read(file), cmd .. "\t/c echo one\r\n" .. cmd .. "\t/c echo two\r\n", "the kept steps, in order")
end)
return T.done()
