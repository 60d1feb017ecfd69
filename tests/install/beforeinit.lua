-- Runs the shipped configuration and install chunks in a fresh engine, fires
-- BeforeInit and writes the globals it decides to the file named by ZIN_OUT.
--   luahost.exe beforeinit.lua CONFIG.lua INSTSCRIPT.lua [switches...]
-- (luahost passes its whole command line to Lua_GetCommandLineArgv.)
local cfg, ins = arg[1], arg[2]
if os.getenv("ZIN_CFG_PATCH") then
  -- "name=value" pairs applied after the configuration chunk, values as Lua.
  local patch = os.getenv("ZIN_CFG_PATCH")
  local chunk = assert(loadfile(cfg))
  chunk()
  for k, v in string.gmatch(patch, "([%w_]+)=([^;]*)") do _G[k] = assert(load("return " .. v))() end
else
  dofile(cfg)
end
-- The install chunk is the shared helpers, then the script.
dofile((string.gsub(ins, "[^\\]+$", "common.lua")))
dofile(ins)
ZINSE_BeforeInit()
local f = assert(io.open(os.getenv("ZIN_OUT"), "wb"))
for _, k in ipairs({ "global_ss_install", "global_ss_run", "global_show_completewindow", "global_union_id",
                     "global_install_path", "is_upgrade", "StartMenuShortcutChk", "DesktopShortcutChk",
                     "ShouldStartWithWindowsChk", "QuickLaunchChk", "InstallSearchServer",
                     "global_need_disk_space", "global_startup_check", "replace_union_id" }) do
  f:write(k, "=", tostring(_G[k]), "\n")
end
f:close()
return 0
