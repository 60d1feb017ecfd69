-- Fixture install script of the window tests: records events and globals.
--   ZIN_WX_OUT     file that receives one line per record
--   ZIN_WX_PATH    global_install_path set in BeforeInit
--   ZIN_WX_HOLD    OnInstall waits until this file exists (at most 60 s)
--   ZIN_WX_LISTEN  listener output file, copied into the record in AfterComplete
--   ZIN_WX_BACKUP  BackUpPath set in BeforeInit
--   ZIN_WX_STOP    "BeforeInstall": end the process there
-- OnInstall copies D:\tests\dummy.exe as the main program into the install path.
local out = os.getenv("ZIN_WX_OUT")

local function record(line)
  if not out then return end
  local f = io.open(out, "ab")
  if f then f:write(line, "\n") f:close() end
end

local sleep = GLibTab.kernel32:Get("Sleep", "void")

function ZINSE_BeforeInit()
  record("BeforeInit")
  -- Environment texts arrive in the ANSI code page: keep them ASCII.
  global_install_path = os.getenv("ZIN_WX_PATH") or "C:\\ZinWindow\\Zelvo"
  if os.getenv("ZIN_WX_BACKUP") then BackUpPath = os.getenv("ZIN_WX_BACKUP") end
end

function ZINSE_BeforeInstall()
  record("BeforeInstall")
  record("InstallPath=" .. tostring(InstallPath))
  for _, k in ipairs({"LicenceChk", "ShouldStartWithWindowsChk", "StartMenuShortcutChk"}) do
    record(k .. "=" .. tostring(_G[k]))
  end
  if BackUpPath then record("BackUpPath=" .. tostring(BackUpPath)) end
  global_install_path = InstallPath
  -- ZIN_WX_STOP=BeforeInstall: the test only wants the globals of the click.
  if os.getenv("ZIN_WX_STOP") == "BeforeInstall" then os.exit(0) end
end

function ZINSE_OnInstall()
  record("OnInstall")
  record("elapse=" .. tostring(global_install_progress_elapse))
  record("pos0=" .. tostring(global_install_progress_pos))
  local src = io.open("D:\\tests\\dummy.exe", "rb")
  if src then
    local data = src:read("*a")
    src:close()
    local dst = io.open(global_install_path .. "\\" .. global_main_app_name, "wb")
    if dst then dst:write(data) dst:close() end
  end
  local hold = os.getenv("ZIN_WX_HOLD")
  if hold then
    for _ = 1, 600 do
      local f = io.open(hold, "rb")
      if f then f:close() break end
      sleep(100)
    end
  end
  record("pos1=" .. tostring(global_install_progress_pos))
end

function ZINSE_BeforeComplete() record("BeforeComplete") end

function ZINSE_AfterComplete()
  record("AfterComplete")
  record("pos2=" .. tostring(global_install_progress_pos))
  local listen = os.getenv("ZIN_WX_LISTEN")
  if listen then
    local f = io.open(listen, "rb")
    local text = f and f:read("*a") or ""
    if f then f:close() end
    record("listener=" .. text:gsub("[\r\n]+", ";"))
  end
end
