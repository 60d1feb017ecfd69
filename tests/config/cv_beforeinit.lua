-- Runs a configuration (with a patch) and the shipped install chunk in a fresh
-- engine, fires BeforeInit and writes the globals named in ZIN_CV_NAMES
-- (comma-separated) to the file named by ZIN_OUT as name=value lines.
--   luahost.exe cv_beforeinit.lua CONFIG.lua INSTSCRIPT.lua [switches...]
local cfg, ins = arg[1], arg[2]
assert(loadfile(cfg))()
-- "name=value" pairs applied after the configuration, values as Lua.
for k, v in string.gmatch(os.getenv("ZIN_CFG_PATCH") or "", "([%w_]+)=([^;]*)") do
  _G[k] = assert(load("return " .. v))()
end
-- The install chunk is the shared helpers, then the script.
dofile((string.gsub(ins, "[^\\]+$", "common.lua")))
dofile(ins)
ZINSE_BeforeInit()
local f = assert(io.open(os.getenv("ZIN_OUT"), "wb"))
for k in string.gmatch(os.getenv("ZIN_CV_NAMES") or "", "[^,]+") do
  f:write(k, "=", tostring(_G[k]), "\n")
end
f:close()
return 0
