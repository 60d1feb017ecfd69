-- Fixture install script of the unattended tests: records events and answers,
-- reacts to switches from the environment of the test.
--   ZIN_UA_OUT      file that receives one line per record
--   ZIN_UA_MUTEX    name of the single-instance mutex
--   ZIN_UA_NEED     global_need_disk_space set in BeforeInit
--   ZIN_UA_BOXTYPE  BeforeInstall shows Lua_MsgBox with this style and records the answer
--   ZIN_UA_ERROR    name of the event that raises error("boom")
--   ZIN_UA_EXIT     name of the event that ends the process with os.exit(0)
--   ZIN_UA_HOLD     OnInstall waits until this file exists (at most 60 s)
--   ZIN_UA_DELETE   OnInstall deletes this file with Lua_DeleteFile and records the result
local out = os.getenv("ZIN_UA_OUT")
global_ss_install = false
global_install_mutex_guid = os.getenv("ZIN_UA_MUTEX")

local function record(line)
  if not out then return end
  local f = io.open(out, "ab")
  if f then f:write(line, "\n") f:close() end
end

local function event(name)
  record(name)
  if os.getenv("ZIN_UA_ERROR") == name then error("boom in " .. name) end
  if os.getenv("ZIN_UA_EXIT") == name then os.exit(0) end
end

function ZINSE_BeforeInit()
  event("BeforeInit")
  global_install_path = "C:\\ZinUnattended\\Zelvo"
  if os.getenv("ZIN_UA_NEED") then global_need_disk_space = os.getenv("ZIN_UA_NEED") end
end

function ZINSE_BeforeInstall()
  event("BeforeInstall")
  local style = tonumber(os.getenv("ZIN_UA_BOXTYPE") or "")
  if style then
    record("answer=" .. tostring(Lua_MsgBox("继续安装吗？ unattended question", "ZinUnattended", style)))
  end
end

function ZINSE_OnInstall()
  event("OnInstall")
  local del = os.getenv("ZIN_UA_DELETE")
  if del then record("delete=" .. tostring(Lua_DeleteFile(del))) end
  local hold = os.getenv("ZIN_UA_HOLD")
  if hold then
    local sleep = GLibTab.kernel32:Get("Sleep", "void")
    for _ = 1, 600 do
      local f = io.open(hold, "rb")
      if f then f:close() break end
      sleep(100)
    end
  end
end

function ZINSE_BeforeComplete() event("BeforeComplete") end
function ZINSE_AfterComplete() event("AfterComplete") end
