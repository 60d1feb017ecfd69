-- Lua_MsgBox with the values given on the command line; prints its result.
--   luahost msgbox.lua none|one|two|three|four [TEXT [CAPTION [STYLE]]]
local how, text, caption, style = arg[1], arg[2], arg[3], arg[4]
local r
if how == "none" then r = Lua_MsgBox()
elseif how == "one" then r = Lua_MsgBox(text)
elseif how == "two" then r = Lua_MsgBox(text, caption)
elseif how == "three" then r = Lua_MsgBox(text, caption, tonumber(style))
elseif how == "four" then r = Lua_MsgBox(text, caption, 1, "extra")
end
io.write(tostring(r), "\n")
return 0
