-- Install logic of the Zelvo installer: set-up (BeforeInit, BeforeInstall) and
-- the installation steps (OnInstall, BeforeComplete, AfterComplete).

local script_version = "1.0.11.18"
local window_title = string.format("%s - 安装", tostring(global_product_name))
-- Recorded as OEMUnionId: the configured one, else the channel id.
local oem_union_id = global_oem_union_id or global_union_id
local staging_folder = Lua_ExpandEnv("%TMP%")
local installed_union_id = 0
local silent_update = false

-- The product's names all come from its configuration; a piece the product
-- does not have is an unset (or empty) value.
local function Configured(value)
  if type(value) == "string" and value ~= "" then return value end
  return nil
end
local service_program = Configured(global_service_app_name)
local MAIN_APP = tostring(global_main_app_name)
local SECOND_APP = Configured(global_second_app_name)
local OLD_SERVICE = tostring(global_product_name_inner) .. "Svc"
local FIREWALL_RULE = tostring(global_product_name_inner)
local AUTOSTART_VALUE = tostring(global_product_name_inner)
-- Shell extensions registered on this kind of system, paths below the install folder.
local function ShellExtensions()
  if Lua_IsWow64() then
    return { Configured(global_shellext_dll_x64), Configured(global_shellext_menu_dll_x64) }
  end
  return { Configured(global_shellext_dll) }
end

is_upgrade = false
global_ss_install = false
global_ss_run = false

-- Wow64 file-system redirection around the steps that must see the real system folders.
fsredir = {}
fsredir.IsNeed = (Lua_GetOSVersion() or 0) > 5 and Lua_IsWow64() == true
do
  local k32 = GLibTab["kernel32"]
  if k32 then
    fsredir.Wow64DisableWow64FsRedirection = k32:Get("Wow64DisableWow64FsRedirection", "int")
    fsredir.Wow64RevertWow64FsRedirection = k32:Get("Wow64RevertWow64FsRedirection", "int")
  end
end
if fsredir.IsNeed then fsredir.pOld = RawBuffer.New(4) end
function fsredir:Disable()
  if self.IsNeed and self.Wow64DisableWow64FsRedirection then
    self.Wow64DisableWow64FsRedirection(self.pOld)
  end
end
function fsredir:Revert()
  if self.IsNeed and self.Wow64RevertWow64FsRedirection then
    self.Wow64RevertWow64FsRedirection(self.pOld:OffsetGetAsUInt32(0))
  end
end

---------------------------------------------------------------------------
-- General helpers
---------------------------------------------------------------------------

function Sleep(ms)
  local f = GLibTab["kernel32"]:Get("Sleep")
  if f then f(ms) end
end

function Split(text, sep)
  Lua_Logout("FullString:" .. tostring(text))
  local pieces, n, pos = {}, 0, 1
  while true do
    local s, e = string.find(text, sep, pos, true)
    if not s then break end
    n = n + 1
    pieces[n] = string.sub(text, pos, s - 1)
    pos = e + 1
  end
  n = n + 1
  pieces[n] = string.sub(text, pos)
  return pieces, n
end

local function FileStem(path)
  if not path then return nil end
  local name = string.match(path, ".+\\([^\\]*%.%w+)$")
  if not name then return nil end
  return (string.gsub(name, "%.[^%.]*$", ""))
end

local function FileNameOf(path)
  if not path then return nil end
  return string.match(path, ".*\\([^\\]+.*)$") or path
end

function paht_remove_filename(path)
  local folder = string.match(path, "^(%a:\\.+)\\[^\\]*$")
  if folder then return folder end
  return string.sub(path, 1, 3)
end

function GetCurrentUnionID()
  local v = Lua_RegQuery("HKCU", global_reg_sub_key, "UnionId")
  Lua_Logout("union_id=" .. tostring(v))
  if v == nil then
    v = Lua_RegQuery("HKLM", global_reg_sub_key, "UnionId")
    Lua_Logout("union_id=" .. tostring(v))
  end
  if v == nil then return 0 end
  return tonumber(v) or 0
end

function CheckUnionID()
  return GetCurrentUnionID() == global_union_id
end

function GetUnionByPkgName()
  local name = FileNameOf(Lua_GetModuleFileName())
  if not name then return nil end
  return string.match(name, "^.*_.*%-(%d+).*%..*$")
end

function AnalyzeParam()
  local stem = FileStem(Lua_GetModuleFileName())
  if not stem then return end
  local pieces, n = Split(stem, "_")
  if n ~= 3 or string.lower(pieces[1]) ~= string.lower(tostring(global_product_name_inner)) then
    return
  end
  local id = tonumber(pieces[2])
  if not id or id ~= math.floor(id) then return end
  -- Only the channel range the configuration gives, when it gives one.
  if (global_filename_union_id_min and id < global_filename_union_id_min) or
      (global_filename_union_id_max and id > global_filename_union_id_max) then
    return
  end
  replace_union_id = id
  global_union_id = id
  Lua_Logout("union_id:-----------2" .. tostring(id))
  g_default_uinon = 0
end

function analy_filename_with_ss_param()
  local stem = FileStem(Lua_GetModuleFileName())
  if stem == nil then return end
  Lua_Logout("analy_filename_with_ss_param:stAppName " .. stem)
  stem = string.lower(stem)
  if string.find(stem, "@st", 1, true) then
    global_ss_install = true
    global_ss_run = true
  end
  if string.find(stem, "@stt", 1, true) then
    global_ss_install = true
    global_ss_run = false
  end
end

function analy_filename_with_shortcut_param()
  local stem = FileStem(Lua_GetModuleFileName())
  if stem == nil then return end
  stem = string.lower(stem)
  local function tag(t) return string.find(stem, t, 1, true) ~= nil end
  if tag("@dto") then DesktopShortcutChk = true end
  if tag("@dtc") then DesktopShortcutChk = false end
  if tag("@smo") then StartMenuShortcutChk = true end
  if tag("@smc") then StartMenuShortcutChk = false end
  if tag("@qlo") then QuickLaunchChk = true end
  if tag("@qlc") then QuickLaunchChk = false end
  if tag("@swo") then ShouldStartWithWindowsChk = true end
  if tag("@swc") then ShouldStartWithWindowsChk = false end
  if tag("@ssc") then InstallSearchServer = false end
end

function FindWnd(className, title)
  local cls = className ~= nil and WString.New(nil, className) or nil
  local ttl = title ~= nil and WString.New(nil, title) or nil
  local find = GLibTab["user32"]:Get("FindWindowW", "int")
  return tonumber((find(cls, ttl))) or 0
end

function CheckClient()
  if global_ss_install == true then return end
  -- Without a class FindWindowW would match any window.
  if not Configured(global_main_wnd_cls) then return end
  if FindWnd(global_main_wnd_cls, nil) == 0 then return end
  local text = string.format("检测到 %s 正在运行", tostring(global_product_name)) ..
      "\r\n" .. "选择[确定]强制关闭，[取消]取消安装"
  local answer = Lua_MsgBox(text, window_title, 65585)
  if answer ~= 1 then os.exit(0) end
end

function InitCommandLineArgv_new()
  local argv = Lua_GetCommandLineArgv()
  if type(argv) ~= "table" then return end
  for _, word in ipairs(argv) do
    local w5, w6, w9 = string.sub(word, 1, 5), string.sub(word, 1, 6), string.sub(word, 1, 9)
    if word == "/s" or word == "-s" then
      if global_enable_ss_install == true then
        global_ss_install = true
        global_ss_run = true
        global_show_completewindow = false
      end
    elseif word == "/sUpdate" or word == "-sUpdate" or word == "/srvUpdate" then
      global_ss_install = true
      global_show_completewindow = false
      silent_update = true
    elseif word == "/NormalUpdate" then
      is_normal_update_install = true
      is_upgrade = true
    elseif word == "/ForceUpdate" then
      is_force_update_install = true
      is_upgrade = true
      global_show_completewindow = false
    elseif w5 == "-uid=" or w5 == "-uid:" or w5 == "/uid:" then
      global_union_id = tonumber(string.sub(word, 6))
    elseif w6 == "-path=" or w6 == "-path:" or w6 == "/path:" then
      global_install_path = string.sub(word, 7)
    elseif w9 == "/startup:" then
      update_startup_type = tonumber(string.sub(word, 10))
    end
  end
end

---------------------------------------------------------------------------
-- Set-up
---------------------------------------------------------------------------

function ZINSE_BeforeInit()
  Lua_Logout("script_version:" .. script_version)
  if (Lua_GetOSVersion() or 0) < 6 then
    Lua_MsgBox(tostring(global_product_name) .. " 目前只支持WIN7和更新的Windows操作系统！")
    os.exit(0)
  end
  installed_union_id = GetCurrentUnionID()
  if installed_union_id == test_union_id then global_cover_unionId = true end
  local pkg_union = GetUnionByPkgName()
  if pkg_union then oem_union_id = tonumber(pkg_union) or pkg_union end

  global_install_path = Lua_RegQuery("HKLM", global_uninst_sub_key, "InstallLocation")
      or Lua_RegQuery("HKLM", global_reg_sub_key, "AppPath")
      or Lua_RegQuery("HKCU", global_reg_sub_key, "AppPath")

  if global_disable_cover == true and CheckUnionID() and global_install_path ~= nil then
    os.exit(0)
  end
  if global_disable_analyze_params_from_file_name == false then AnalyzeParam() end
  InitCommandLineArgv_new()

  if global_install_path == nil then
    local base = fsredir.IsNeed and Lua_ExpandEnv("%ProgramFiles(x86)%\\") or Lua_ExpandEnv("%ProgramFiles%\\")
    global_install_path = base .. tostring(global_install_basepath)
  end

  global_need_disk_space = global_need_disk_space or 20048128
  if global_startup_check_visable == nil then global_startup_check_visable = true end
  -- A value left out is true; a configured false stays false.
  if global_startup_check == nil then global_startup_check = true end
  if global_enable_ss_install == true then
    if _G["global_default_ss_install"] then
      global_ss_install = true
      global_ss_run = true
    else
      analy_filename_with_ss_param()
    end
  end
  global_custom_reg_list = global_custom_reg_list or {}
  if global_show_completewindow == nil then global_show_completewindow = true end
  if DesktopShortcutChk == nil then DesktopShortcutChk = true end
  if StartMenuShortcutChk == nil then StartMenuShortcutChk = true end
  if QuickLaunchChk == nil then QuickLaunchChk = true end
  -- Autostart follows the start-with-Windows box's initial state unless set.
  if ShouldStartWithWindowsChk == nil then ShouldStartWithWindowsChk = global_startup_check end
  if InstallSearchServer == nil then InstallSearchServer = true end

  if global_ss_install == true then analy_filename_with_shortcut_param() end
end

function ZINSE_BeforeInstall()
  CheckClient()
  local v = {}
  for d in string.gmatch(tostring(global_version), "(%d+)|*") do v[#v + 1] = tonumber(d) end
  global_tb_version = v
  global_dwversion = (((v[1] or 0) * 100 + (v[2] or 0)) * 100 + (v[3] or 0)) * 10000 + (v[4] or 0)
  Lua_Logout(tostring(InstallPath))
  global_install_path = InstallPath
  Lua_CreateDirectory(global_install_path)
end

---------------------------------------------------------------------------
-- Installation helpers
---------------------------------------------------------------------------

function DeleteFileAndDirect(path, flag)
  if path == nil then return end
  if flag then
    Lua_DelFileRecursive(path, function() end)
  else
    Lua_DelFileRecursive(path)
  end
end

function checkShellExt(path)
  if not Lua_PathFileExists(path) then return end
  Lua_Logout(path .. "  check!!!")
  Lua_RegistDll(path, "/u /s", false)
  if Lua_DeleteFileEx(path) ~= true then
    Lua_Logout(path .. "  Delete Failed!!!")
    local tmp = Lua_PathYetAnotherMakeUniqueName(Lua_GetTempPath() .. "\\sha000001.tmp")
    Lua_Logout(tostring(tmp) .. "  generate tmpfile")
    if Lua_MoveFile(path, tmp) ~= true then
      Lua_Logout(path .. "  move to tmp Failed!!!")
    else
      Lua_DeleteFileAfterReboot(tmp)
    end
  end
end

-- System programs are named by their full path, never found through the search order.
local function SystemProgram(name)
  return Lua_ExpandEnv("%SystemRoot%\\System32\\" .. name)
end

local function RemoveOldService()
  if not service_program then
    Lua_Logout("no service program configured, service removal skipped")
    return
  end
  local cmd = SystemProgram("cmd.exe")
  local sc = '"' .. SystemProgram("sc.exe") .. '"'
  for _, verb in ipairs({ "stop", "delete" }) do
    local params = "/C " .. sc .. " " .. verb .. " " .. OLD_SERVICE
    if Lua_ShellExec(cmd, params) == true then Lua_Logout(params) end
  end
end

-- A fresh install (no earlier one to go back to) that is rolled back undoes
-- what it registered; an upgrade's registrations name the same files, which
-- the rollback puts back.
local fresh_install = false
local function AddUndo(program, params)
  if fresh_install and Lua_AddUndoStep then Lua_AddUndoStep(program, params) end
end

local function InstallProductService()
  local path = service_program and global_install_path .. "\\" .. service_program
  if not path or not Lua_PathFileExists(path) then
    Lua_Logout("no service program in the payload, service skipped")
    return
  end
  Lua_Exec(path, "", "--install", true)
  AddUndo(path, "--uninstall")
end

function notify_association_changed()
  local f = GLibTab["shell32"]:Get("SHChangeNotify", "void")
  if f then f(134217728, 3, 0, 0) end
end

function add_firewall_rule()
  Lua_Logout("add_firewall_rule")
  if not SECOND_APP or not Lua_PathFileExists(global_install_path .. "\\" .. SECOND_APP) then
    Lua_Logout("no second program in the payload, firewall rules skipped")
    return
  end
  local netsh = "%windir%\\system32\\netsh.exe"
  local name = 'name="' .. FIREWALL_RULE .. '"'
  local program = 'program="' .. global_install_path .. "\\" .. SECOND_APP .. '"'
  Lua_Exec(netsh, "", "advfirewall firewall delete rule " .. name, true)
  Lua_Exec(netsh, "", "advfirewall firewall add rule " .. name .. " dir=in " .. program .. " action=allow", true)
  Lua_Exec(netsh, "", "advfirewall firewall add rule " .. name .. " dir=out " .. program .. " action=allow", true)
  Lua_Logout("add_firewall_rule end")
end

function RunApp()
  if not (global_enable_ss_install == true and global_ss_install == true) then return end
  local main = global_install_path .. "\\" .. global_main_app_name
  if global_ss_run == true then
    Lua_ExplorerExec(main, "")
  elseif silent_update then
    Lua_Logout("bRunTray")
    Lua_RegAdd("HKCU", global_reg_sub_key, "RunToTray", "REG_DWORD", 1, true)
    Lua_ExplorerExec(main, "")
  end
end

function InstallReport(version, unionId, appId)
  Lua_Logout("start install report info")
  local path = global_install_path .. "\\qmstat.dll"
  -- A product without statistics sends no report (the library is the product's).
  if not Lua_PathFileExists(path) then
    Lua_Logout("no qmstat.dll in the payload, install report skipped")
    return false
  end
  local lib = GLibTab[path]
  assert(lib ~= nil, "LoadLibrary " .. path .. " failed")
  local function bind(name, rettype)
    local f, err = lib:Get(name, rettype)
    assert(f ~= nil, "GetProcAddress \"" .. name .. "\" failed, errcode : " .. tostring(err))
    return f
  end
  bind("stat_unionid")(unionId)
  bind("stat_appid")(appId)
  bind("stat_level")(2)
  bind("stat_version_ex")(version[1], version[2], version[3], version[4])
  bind("stat_install_addr")(global_udp_install_uninstall_url, tonumber(global_udp_un_install_port))
  local stat_init = bind("stat_init", "bool")
  if not stat_init() then
    Lua_Logout("stat_init failed!")
    return false
  end
  Lua_Logout(tostring(global_udp_install_uninstall_url))
  local stat_install = bind("stat_install", "int")
  if installed_union_id ~= 0 then
    Lua_Logout("cover install!!!")
    stat_install(3)
  else
    stat_install(1)
  end
  local r = bind("stat_http_post", "int")(global_install_PostURL, nil, 0, true)
  Lua_Logout(tostring(global_install_PostURL))
  bind("stat_close")(50)
  lib:UnLoad()
  GLibTab[path] = nil
  return r == 1
end

function UpInfomession()
  if installed_union_id ~= 0 and installed_union_id ~= test_union_id then
    report_union_id = installed_union_id
  else
    report_union_id = global_union_id
  end
  return InstallReport(global_tb_version, report_union_id, global_app_id)
end

---------------------------------------------------------------------------
-- Installation
---------------------------------------------------------------------------

-- Two installers of the product may run at once (silent runs are not single
-- instance): each would find the files the other writes or starts (the
-- service) held and move them aside. OnInstall and BeforeComplete take turns
-- through a mutex named by the product, taken on the thread that runs both.
local function LockProductFiles()
  local k32 = GLibTab["kernel32"]
  local create = k32 and k32:Get("CreateMutexW", "int")
  local wait = k32 and k32:Get("WaitForSingleObject", "int")
  local release = k32 and k32:Get("ReleaseMutex", "int")
  local close = k32 and k32:Get("CloseHandle", "int")
  if not (create and wait and release and close) then return function() end end
  local h = create(nil, 0, WString.New(nil, "Global\\ZinInstallFiles_" .. tostring(global_product_name_inner)))
  if not h or h == 0 then return function() end end
  -- Bounded: a stuck installer must not stop this one for good.
  local r = wait(h, 600000)
  local owned = r == 0 or r == 128
  if not owned then Lua_Logout("install lock not taken: " .. tostring(r)) end
  return function()
    if owned then release(h) end
    close(h)
  end
end

-- Files that cannot be replaced are moved to a staging folder on the install
-- folder's drive. One beside the install folder is made only when a file needs
-- it, and removed at once when nothing was left in it.
-- A folder of that name that was there before is not ours to remove.
local staging_made = false
local unlock_product_files = function() end
local function StagingFolder()
  if staging_made or staging_folder == Lua_ExpandEnv("%TMP%") or Lua_PathFileExists(staging_folder) then
    return staging_folder
  end
  staging_made = Lua_CreateDirectory(staging_folder) == true
  return staging_folder
end
local function RemoveStagingFolder()
  if not staging_made then return end
  Lua_DelFileRecursive(staging_folder)
  if Lua_PathFileExists(staging_folder) then Lua_DeleteFileAfterReboot(staging_folder) end
end
-- A name in the staging folder for a file moved aside; GetTempFileName makes
-- an empty file of that name, which would otherwise stay behind.
local function StagingName()
  local tmp = Lua_GetTempFileName(StagingFolder(), global_staging_file_prefix or "zin")
  if not tmp then return nil end
  Lua_DeleteFile(tmp)
  local unique = Lua_PathYetAnotherMakeUniqueName(tmp)
  if unique == nil or unique == "" then return nil end
  return unique
end

function ZINSE_OnInstall()
  local R, U = global_reg_sub_key, global_uninst_sub_key
  local dir = global_install_path
  unlock_product_files = LockProductFiles()
  fresh_install = Lua_RegQuery("HKLM", U, "InstallLocation") == nil

  RemoveOldService()
  Lua_KillAllTaskByName(global_main_app_name_inner)
  Lua_KillAllTaskByName(MAIN_APP)
  if SECOND_APP then Lua_KillAllTaskByName(SECOND_APP) end
  Sleep(2000)

  local ext = ShellExtensions()
  if ext[1] then checkShellExt(dir .. "\\" .. ext[1]) end
  if Configured(global_shellext_menu_dll_x64) then checkShellExt(dir .. "\\" .. global_shellext_menu_dll_x64) end

  if string.lower(string.sub(staging_folder, 1, 1)) ~= string.lower(string.sub(dir, 1, 1)) then
    staging_folder = paht_remove_filename(dir) .. "\\del_reboot"
  end

  local function onCreateError(path, code)
    Lua_Logout(tostring(path) .. string.format("  创建文件出错:%d", code))
    local tmp = StagingName()
    Lua_Logout(tostring(tmp))
    if tmp and Lua_MoveFile(path, tmp) == true then
      Lua_DeleteFileAfterReboot(tmp)
      return 0
    end
    return 2
  end
  if Lua_UnCompress7z("App.7z", dir, false, nil, onCreateError) ~= true then
    Lua_Logout("unpacking into " .. tostring(dir) .. " failed, installation ended")
    RemoveStagingFolder()
    Lua_MsgBox("释放文件时出现错误，安装程序将终止！", window_title)
    os.exit(0)
  end

  -- A data file that could not be written whole would leave an uninstall entry
  -- whose uninstaller cannot run: end as a failed unpack does, before the
  -- registry is written.
  -- Only a file goes: the shell's delete would take a folder of that name whole.
  local function DeletePartialFile(file)
    local is_dir = GLibTab["Shlwapi"]:Get("PathIsDirectoryW", "int")
    if is_dir and (tonumber((is_dir(WString.New(nil, file)))) or 0) == 0 then Lua_DeleteFile(file) end
  end
  local function LeaveDataFile(resource, file)
    if Lua_ExtractResource("LUA", resource, file) == true then return true end
    Lua_Logout("writing " .. file .. " failed, installation ended")
    DeletePartialFile(file)
    return false
  end
  if not (LeaveDataFile("GLOBAL_VAR.LUAC", dir .. "\\Uninst.dar0") and
          LeaveDataFile("UNINSTSCRIPT.LUAC", dir .. "\\Uninst.dar1")) then
    -- One without the other is no uninstaller either.
    DeletePartialFile(dir .. "\\Uninst.dar0")
    RemoveStagingFolder()
    Lua_MsgBox("释放文件时出现错误，安装程序将终止！", window_title)
    os.exit(0)
  end

  main_app_fullpath = dir .. "\\" .. global_main_app_name

  local helper_path = dir .. "\\func_helper.dll"
  local H = nil
  if Lua_PathFileExists(helper_path) then
    H = GLibTab[helper_path]
  else
    Lua_Logout("no func_helper.dll in the payload, helper steps skipped")
  end
  local function helper(name, rettype)
    if not H then return nil end
    return (H:Get(name, rettype))
  end
  local IsOSWin7 = helper("IsOSWin7", "bool")
  if IsOSWin7 and IsOSWin7() == true then Lua_Logout("Win7") end
  -- A certificate the product ships for import is removed once imported.
  local cert = Configured(global_import_certificate)
  local ImportCertificate = helper("ImportCertificate", "bool")
  if cert and ImportCertificate and ImportCertificate(WString.New(nil, dir .. "\\" .. cert)) == true then
    Lua_Logout("ImportCert OK")
  end
  if cert then Lua_DeleteFile(dir .. "\\" .. cert) end

  if Lua_RegQuery("HKCU", R, "MerchantID") == "" then Lua_RegDel("HKCU", R, "MerchantID") end
  if Lua_RegQuery("HKLM", R, "AppPath") == nil and Lua_RegQuery("HKCU", R, "AppPath") == nil
      and global_merchant_id ~= nil then
    Lua_RegAdd("HKCU", R, "MerchantID", "REG_SZ", global_merchant_id, global_merchant_id_overwrite)
  end

  local cover = global_cover_unionId
  reg_add_list = {
    { hkey = "HKLM", subkey = R, value = "AppPath", datatype = "REG_SZ", data = dir, overwrite = true },
    { hkey = "HKLM", subkey = R, value = "UnionId", datatype = "REG_DWORD", data = global_union_id, overwrite = cover },
    { hkey = "HKLM", subkey = R, value = "OEMUnionId", datatype = "REG_DWORD", data = oem_union_id, overwrite = cover },
    { hkey = "HKLM", subkey = R, value = "OemID", datatype = "REG_DWORD", data = 1, overwrite = true },
    { hkey = "HKLM", subkey = R, value = "UserID", datatype = "REG_BINARY", data = 0, overwrite = true },
    { hkey = "HKCU", subkey = R, value = "AppPath", datatype = "REG_SZ", data = dir, overwrite = true },
    { hkey = "HKCU", subkey = R, value = "UnionId", datatype = "REG_DWORD", data = global_union_id, overwrite = cover },
    { hkey = "HKCU", subkey = R, value = "OEMUnionId", datatype = "REG_DWORD", data = oem_union_id, overwrite = cover },
    { hkey = "HKCU", subkey = R, value = "OemID", datatype = "REG_DWORD", data = 1, overwrite = true },
    { hkey = "HKCU", subkey = R, value = "UserID", datatype = "REG_BINARY", data = 0, overwrite = true },
    { hkey = "HKCU", subkey = R, value = "DisplayVersion", datatype = "REG_SZ", data = global_version, overwrite = true },
    { hkey = "HKCU", subkey = R, value = "Version", datatype = "REG_DWORD", data = global_dwversion, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "DisplayIcon", datatype = "REG_SZ", data = main_app_fullpath, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "DisplayName", datatype = "REG_SZ", data = global_product_name, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "DisplayVersion", datatype = "REG_SZ", data = global_version, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "EstimatedSize", datatype = "REG_DWORD", data = global_need_disk_space / 1024, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "NoModify", datatype = "REG_DWORD", data = 1, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "NoRepair", datatype = "REG_DWORD", data = 1, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "Publisher", datatype = "REG_SZ", data = global_company_name, overwrite = true },
    -- Quoted, so a path with spaces cannot be read as C:\Program.exe.
    { hkey = "HKLM", subkey = U, value = "UninstallString", datatype = "REG_SZ", data = '"' .. dir .. "\\Uninstall.exe" .. '"', overwrite = true },
    { hkey = "HKLM", subkey = U, value = "QuietUninstallString", datatype = "REG_SZ", data = '"' .. dir .. "\\Uninstall.exe" .. '" /S', overwrite = true },
    { hkey = "HKLM", subkey = U, value = "InstallLocation", datatype = "REG_SZ", data = dir, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "InstallDate", datatype = "REG_SZ", data = os.date("%Y%m%d"), overwrite = true },
  }
  -- The product's pages, when the configuration has them.
  for value, url in pairs({ URLInfoAbout = Configured(global_about_url), HelpLink = Configured(global_help_url) }) do
    reg_add_list[#reg_add_list + 1] = { hkey = "HKLM", subkey = U, value = value, datatype = "REG_SZ", data = url, overwrite = true }
  end
  for _, e in ipairs(reg_add_list) do
    Lua_RegAdd(e.hkey, e.subkey, e.value, e.datatype, e.data, e.overwrite)
  end
  for _, e in ipairs(global_custom_reg_list or {}) do
    Lua_RegAdd(e.hkey, e.subkey, e.value, e.datatype, e.data, e.overwrite)
  end

  fsredir:Disable()
  Lua_RegVarByCSIDL("COMMPROGRAMS", 23)
  Lua_RegVarByCSIDL("DESKTOP", 16)

  local AllowAccountPrivilege = helper("AllowAccountPrivilege", "bool")
  if AllowAccountPrivilege then AllowAccountPrivilege(WString.New(nil, dir)) end
  Lua_Logout("ZINSE_OnInstall_8")

  if Configured(global_old_product_name) then
    Lua_DeleteFile("%DESKTOP%\\" .. global_old_product_name .. ".lnk")
  end

  local registered = 0
  for _, rel in ipairs(ShellExtensions()) do
    if rel and Lua_PathFileExists(dir .. "\\" .. rel) then
      Lua_RegistDll(dir .. "\\" .. rel, "/i /s", false)
      -- The system's own regsvr32 (Sysnative: not redirected for a 32-bit host).
      local regsvr = Lua_IsWow64() and Lua_ExpandEnv("%SystemRoot%\\Sysnative\\regsvr32.exe") or SystemProgram("regsvr32.exe")
      AddUndo(regsvr, '/u /s "' .. dir .. "\\" .. rel .. '"')
      registered = registered + 1
    end
  end
  if registered == 0 then Lua_Logout("no shell extension in the payload, registration skipped") end

  if DesktopShortcutChk == true then
    local CreateDesktopShortcut = helper("CreateDesktopShortcut", "void")
    if CreateDesktopShortcut then
      CreateDesktopShortcut(WString.New(nil, main_app_fullpath), WString.New(nil, tostring(global_main_wnd_cls)),
                            WString.New(nil, global_product_name))
    else
      -- Without the helper library the host makes the link itself.
      Lua_CreateShortcut(main_app_fullpath, "%DESKTOP%\\" .. global_product_name .. ".lnk", "", nil)
    end
  end

  if StartMenuShortcutChk == true then
    local F = "%COMMPROGRAMS%\\" .. global_product_name
    DeleteFileAndDirect(F, true)
    Lua_DeleteFile(F)
    fsredir:Revert()
    Lua_CreateShortcut(main_app_fullpath, F .. "\\" .. global_product_name .. ".lnk", "/menu", nil)
    if Lua_PathFileExists(dir .. "\\Uninstall.exe") then
      Lua_CreateShortcut(dir .. "\\Uninstall.exe", F .. "\\卸载" .. global_product_name .. ".lnk", "", nil)
    else
      Lua_Logout("no Uninstall.exe in the payload, uninstall shortcut skipped")
    end
    Lua_RegAdd("HKCU", R, "StartMenuShortcutChk", "REG_DWORD", 1, true)
  else
    Lua_RegAdd("HKCU", R, "StartMenuShortcutChk", "REG_DWORD", 0, true)
  end

  local run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
  if ShouldStartWithWindowsChk == true then
    -- Quoted program path, then the switch.
    Lua_RegAdd("HKCU", run_key, AUTOSTART_VALUE, "REG_SZ", '"' .. dir .. "\\" .. MAIN_APP .. '" /auto', true)
  else
    Lua_RegDel("HKCU", run_key, AUTOSTART_VALUE)
  end

  if H then
    H:UnLoad()
    GLibTab[helper_path] = nil
  end
  fsredir:Revert()

  if global_create_log_folder == true then Lua_CreateDirectory(dir .. "\\log") end

  RemoveStagingFolder()
end

function ZINSE_BeforeComplete()
  if is_upgrade == true and global_show_completewindow == false then
    Lua_ExplorerExec(global_install_path .. "\\" .. global_main_app_name, "")
  end
  add_firewall_rule()
  if InstallSearchServer == true then InstallProductService() end
  RunApp()
  UpInfomession()
  notify_association_changed()
  unlock_product_files()
  unlock_product_files = function() end
end

function ZINSE_AfterComplete()
end
