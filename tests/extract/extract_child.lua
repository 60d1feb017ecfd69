-- One Lua_UnCompress7z call for the fault tests: arg[1] archive file,
-- arg[2] destination, arg[3] "skip" to pass an onCreateError that skips.
-- Exit code: 10, plus 1 when the call returned true, plus 2 when
-- onCreateError was asked.
local asked = false
local r
if arg[3] == "skip" then
  r = Lua_UnCompress7z(arg[1], arg[2], true, nil, function() asked = true return 1 end)
else
  r = Lua_UnCompress7z(arg[1], arg[2], true)
end
return 10 + (r == true and 1 or 0) + (asked and 2 or 0)
