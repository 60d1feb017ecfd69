-- Runs one recursive delete for a shell test: arg[1] plain|ex, arg[2] path.
-- Exit code: 10 + the number of values returned; 20 when the callback ran.
local fn = arg[1] == "ex" and Lua_DelFileRecursiveEx or Lua_DelFileRecursive
local called = false
local n = select("#", fn(arg[2], function() called = true end))
if called then return 20 end
return 10 + n
