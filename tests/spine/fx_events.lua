-- Fixture install script: records every event and reacts to switches from the
-- environment of the test.
--   ZIN_FX_OUT    file that receives one line per event
--   ZIN_FX_SS     "1": set global_ss_install in BeforeInit
--   ZIN_FX_ERROR  name of the event that raises error("boom")
--   ZIN_FX_MUTEX  name of the single-instance mutex
--   ZIN_FX_HOLD   OnInstall waits until this file exists (at most 60 s)
--   ZIN_FX_PATH   global_install_path set in BeforeInit
--   ZIN_FX_LOG    text written with Lua_Logout in BeforeInit
local out = os.getenv("ZIN_FX_OUT")
global_ss_install = false
if os.getenv("ZIN_FX_MUTEX") then global_install_mutex_guid = os.getenv("ZIN_FX_MUTEX") end

local function record(line)
  if not out then return end
  local f = io.open(out, "ab")
  if f then f:write(line, "\n") f:close() end
end

local function event(name)
  record(name)
  if os.getenv("ZIN_FX_ERROR") == name then
    error("boom")
  end
end

function ZINSE_BeforeInit()
  event("BeforeInit")
  if os.getenv("ZIN_FX_SS") == "1" then global_ss_install = true end
  if os.getenv("ZIN_FX_PATH") then global_install_path = os.getenv("ZIN_FX_PATH") end
  -- Environment texts arrive in the ANSI code page: keep them ASCII, add Chinese here.
  local logtext = os.getenv("ZIN_FX_LOG")
  if logtext then Lua_Logout(#logtext > 100 and logtext or (logtext .. " 日志")) end
  if os.getenv("ZIN_FX_LOGNUM") then Lua_Logout(12.5) Lua_Logout(nil) end
  record("TEMP=" .. tostring(os.getenv("TEMP")))
end

function ZINSE_BeforeInstall()
  event("BeforeInstall")
  record("InstallPath=" .. tostring(InstallPath))
end

function ZINSE_OnInstall()
  event("OnInstall")
  local hold = os.getenv("ZIN_FX_HOLD")
  if hold then
    local t0 = os.time()
    while os.time() - t0 < 60 do
      local f = io.open(hold, "rb")
      if f then f:close() break end
    end
  end
end

function ZINSE_BeforeComplete() event("BeforeComplete") end

function ZINSE_AfterComplete()
  event("AfterComplete")
  record("ss=" .. tostring(global_ss_install))
end
