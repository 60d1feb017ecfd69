-- Fixture install script of the re-entry test: BeforeInstall asks a question
-- in a message box, as the shipped script does when the product runs.
--   ZIN_WX_OUT        file that receives one line per record
--   ZIN_WX_PATH       global_install_path set in BeforeInit
--   ZIN_RX_NOTHREAD   "1": BeforeInstall reserves the address space, so that
--                     no thread can be created after it
--   ZIN_RX_STARTPATH  global_install_path set in BeforeComplete (the folder
--                     the application is started from)
local out = os.getenv("ZIN_WX_OUT")

local function record(line)
  if not out then return end
  local f = io.open(out, "ab")
  if f then f:write(line, "\n") f:close() end
end

-- Reserves every free block of 1 MB and more, so that no thread stack (2 MB)
-- fits; the smaller holes stay for the heap. Returns the bytes reserved.
local function ReserveAddressSpace()
  local alloc = GLibTab.kernel32:Get("VirtualAlloc", "int")
  local total, size = 0, 0x40000000
  while size >= 0x100000 do
    local p = alloc(0, size, 0x2000, 1)  -- MEM_RESERVE, PAGE_NOACCESS
    if p ~= 0 then total = total + size else size = math.floor(size / 2) end
  end
  return total
end

function ZINSE_BeforeInit()
  record("BeforeInit")
  global_install_path = os.getenv("ZIN_WX_PATH") or "C:\\ZinWindow\\Zelvo"
end

function ZINSE_BeforeInstall()
  record("BeforeInstall")
  global_install_path = InstallPath
  record("answer=" .. tostring(Lua_MsgBox("请确认后继续", "ZinReentry", 1)))
  if os.getenv("ZIN_RX_NOTHREAD") == "1" then record("reserved=" .. tostring(ReserveAddressSpace() > 0)) end
end

-- The main program is a copy of D:\tests\dummy.exe, so that starting it ends at once.
function ZINSE_OnInstall()
  record("OnInstall")
  local src = io.open("D:\\tests\\dummy.exe", "rb")
  if not src then return end
  local data = src:read("*a")
  src:close()
  local dst = io.open(global_install_path .. "\\" .. global_main_app_name, "wb")
  if dst then dst:write(data) dst:close() end
end

function ZINSE_BeforeComplete()
  record("BeforeComplete")
  if os.getenv("ZIN_RX_STARTPATH") then global_install_path = os.getenv("ZIN_RX_STARTPATH") end
end

function ZINSE_AfterComplete() record("AfterComplete") end
