-- Install logic of the Zelvo installer, read top to bottom: the product's
-- configuration, read once; the set-up events (BeforeInit, BeforeInstall),
-- which decide how and where to install; the installation steps, one local
-- function each, and the events that call them in order (OnInstall,
-- BeforeComplete, AfterComplete). Helpers shared with the uninstall script
-- (fsredir, Sleep, paht_remove_filename, DeleteFileAndDirect, common) come
-- from common.lua, which the build compiles in before this file.

local script_version = "1.0.11.18"
local Configured = common.Configured
local staging = common.staging

-- The configuration script's values this script reads. A piece the product
-- does not have (no service, no shell extension, ...) is nil. Values that the
-- host or the set-up events change later (global_install_path,
-- global_union_id, the option boxes) are read where they are used.
local config = {
  product_name = global_product_name,
  inner_name = tostring(global_product_name_inner),
  company_name = global_company_name,
  version = global_version,
  install_basepath = global_install_basepath,
  reg_sub_key = global_reg_sub_key,
  uninst_sub_key = global_uninst_sub_key,
  main_app = global_main_app_name,
  main_app_process = global_main_app_name_inner,
  main_wnd_cls = global_main_wnd_cls,
  second_app = Configured(global_second_app_name),
  service_app = Configured(global_service_app_name),
  shellext = Configured(global_shellext_dll),
  shellext_x64 = Configured(global_shellext_dll_x64),
  shellext_menu_x64 = Configured(global_shellext_menu_dll_x64),
  old_product_name = Configured(global_old_product_name),
  import_certificate = Configured(global_import_certificate),
  about_url = Configured(global_about_url),
  help_url = Configured(global_help_url),
  merchant_id = global_merchant_id,
  merchant_id_overwrite = global_merchant_id_overwrite,
  create_log_folder = global_create_log_folder == true,
  staging_file_prefix = global_staging_file_prefix or "zin",
  language = global_language,
  -- Recorded as OEMUnionId: the configured one, else the channel id.
  oem_union_id = global_oem_union_id or global_union_id,
  -- Silent installs and where their settings come from.
  silent_allowed = global_enable_ss_install == true,
  silent_by_default = _G["global_default_ss_install"],
  disable_cover = global_disable_cover == true,
  union_id_from_file_name = global_disable_analyze_params_from_file_name == false,
  file_union_id_min = global_filename_union_id_min,
  file_union_id_max = global_filename_union_id_max,
  -- The install report (only with the product's statistics library).
  app_id = global_app_id,
  report_host = global_udp_install_uninstall_url,
  report_port = global_udp_un_install_port,
  install_report_url = global_install_PostURL,
}
-- Names the installation gives the product's pieces.
local MAIN_APP = tostring(config.main_app)
local OLD_SERVICE = config.inner_name .. "Svc"
local FIREWALL_RULE = config.inner_name
local AUTOSTART_VALUE = config.inner_name

local window_title = T("install.title", { product = config.product_name })
local oem_union_id = config.oem_union_id
local installed_union_id = 0
local silent_update = false

is_upgrade = false
global_ss_install = false
global_ss_run = false

---------------------------------------------------------------------------
-- General helpers
---------------------------------------------------------------------------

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

function GetCurrentUnionID()
  local v = Lua_RegQuery("HKCU", config.reg_sub_key, "UnionId")
  Lua_Logout("union_id=" .. tostring(v))
  if v == nil then
    v = Lua_RegQuery("HKLM", config.reg_sub_key, "UnionId")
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

-- An installer named <inner>_<union id>_<anything>.exe installs for that union id.
function AnalyzeParam()
  local stem = FileStem(Lua_GetModuleFileName())
  if not stem then return end
  local pieces, n = Split(stem, "_")
  if n ~= 3 or string.lower(pieces[1]) ~= string.lower(config.inner_name) then
    return
  end
  local id = tonumber(pieces[2])
  if not id or id ~= math.floor(id) then return end
  -- Only the channel range the configuration gives, when it gives one.
  if (config.file_union_id_min and id < config.file_union_id_min) or
      (config.file_union_id_max and id > config.file_union_id_max) then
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

-- A running product is closed by the installation (after the user agrees).
function CheckClient()
  if global_ss_install == true then return end
  -- Without a class FindWindowW would match any window.
  if not Configured(config.main_wnd_cls) then return end
  if FindWnd(config.main_wnd_cls, nil) == 0 then return end
  local text = T("install.running.text", { product = config.product_name })
  local answer = Lua_MsgBox(text, window_title, 65585)
  if answer ~= 1 then os.exit(0) end
end

function InitCommandLineArgv_new()
  local argv = Lua_GetCommandLineArgv()
  if type(argv) ~= "table" then return end
  for _, word in ipairs(argv) do
    local w5, w6, w9 = string.sub(word, 1, 5), string.sub(word, 1, 6), string.sub(word, 1, 9)
    if word == "/s" or word == "-s" then
      if config.silent_allowed then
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
-- Set-up: BeforeInit decides how and where to install
---------------------------------------------------------------------------

local function RefuseOldSystem()
  if (Lua_GetOSVersion() or 0) < 6 then
    Lua_MsgBox(T("install.os_unsupported.text", { product = config.product_name }))
    os.exit(0)
  end
end

-- The installed union id decides the report kind; an installer file name
-- "x_y-N..." gives the OEM union id N.
local function ReadUnionIds()
  installed_union_id = GetCurrentUnionID()
  if installed_union_id == test_union_id then global_cover_unionId = true end
  local pkg_union = GetUnionByPkgName()
  if pkg_union then oem_union_id = tonumber(pkg_union) or pkg_union end
end

-- An earlier installation's folder is reused.
local function FindEarlierInstallFolder()
  global_install_path = Lua_RegQuery("HKLM", config.uninst_sub_key, "InstallLocation")
      or Lua_RegQuery("HKLM", config.reg_sub_key, "AppPath")
      or Lua_RegQuery("HKCU", config.reg_sub_key, "AppPath")
end

local function EndWhenSameUnionInstalled()
  if config.disable_cover and CheckUnionID() and global_install_path ~= nil then
    os.exit(0)
  end
end

local function DefaultInstallFolder()
  if global_install_path == nil then
    local base = fsredir.IsNeed and Lua_ExpandEnv("%ProgramFiles(x86)%\\") or Lua_ExpandEnv("%ProgramFiles%\\")
    global_install_path = base .. tostring(config.install_basepath)
  end
end

-- The values the window and the later steps read; a value left out is
-- true, a configured false stays false.
local function FillInDefaults()
  global_need_disk_space = global_need_disk_space or 20048128
  if global_startup_check_visable == nil then global_startup_check_visable = true end
  if global_startup_check == nil then global_startup_check = true end
  if config.silent_allowed then
    if config.silent_by_default then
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
end

function ZINSE_BeforeInit()
  Lua_Logout("script_version:" .. script_version)
  RefuseOldSystem()
  ReadUnionIds()
  FindEarlierInstallFolder()
  EndWhenSameUnionInstalled()
  if config.union_id_from_file_name then AnalyzeParam() end
  InitCommandLineArgv_new()
  DefaultInstallFolder()
  FillInDefaults()
  if global_ss_install == true then analy_filename_with_shortcut_param() end
end

function ZINSE_BeforeInstall()
  CheckClient()
  local v = common.VersionNumbers(config.version)
  global_tb_version = v
  global_dwversion = (((v[1] or 0) * 100 + (v[2] or 0)) * 100 + (v[3] or 0)) * 10000 + (v[4] or 0)
  Lua_Logout(tostring(InstallPath))
  global_install_path = InstallPath
  Lua_CreateDirectory(global_install_path)
end

---------------------------------------------------------------------------
-- Installation helpers
---------------------------------------------------------------------------

-- A shell extension of an earlier install is unregistered and deleted (or
-- moved aside and deleted at the next reboot).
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

local function RemoveOldService()
  common.RemoveService(config.service_app, OLD_SERVICE)
end

-- A fresh install (no earlier one to go back to) that is rolled back undoes
-- what it registered; an upgrade's registrations name the same files, which
-- the rollback puts back.
local fresh_install = false
local function AddUndo(program, params)
  if fresh_install and Lua_AddUndoStep then Lua_AddUndoStep(program, params) end
end

local function InstallProductService()
  local path = config.service_app and global_install_path .. "\\" .. config.service_app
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
  local second = config.second_app
  if not second or not Lua_PathFileExists(global_install_path .. "\\" .. second) then
    Lua_Logout("no second program in the payload, firewall rules skipped")
    return
  end
  local netsh = "%windir%\\system32\\netsh.exe"
  local name = 'name="' .. FIREWALL_RULE .. '"'
  local program = 'program="' .. global_install_path .. "\\" .. second .. '"'
  Lua_Exec(netsh, "", "advfirewall firewall delete rule " .. name, true)
  Lua_Exec(netsh, "", "advfirewall firewall add rule " .. name .. " dir=in " .. program .. " action=allow", true)
  Lua_Exec(netsh, "", "advfirewall firewall add rule " .. name .. " dir=out " .. program .. " action=allow", true)
  Lua_Logout("add_firewall_rule end")
end

-- After a silent install: the product started, or after a silent update
-- started to the tray.
function RunApp()
  if not (config.silent_allowed and global_ss_install == true) then return end
  local main = global_install_path .. "\\" .. config.main_app
  if global_ss_run == true then
    Lua_ExplorerExec(main, "")
  elseif silent_update then
    Lua_Logout("bRunTray")
    Lua_RegAdd("HKCU", config.reg_sub_key, "RunToTray", "REG_DWORD", 1, true)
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
  bind("stat_install_addr")(config.report_host, tonumber(config.report_port))
  local stat_init = bind("stat_init", "bool")
  if not stat_init() then
    Lua_Logout("stat_init failed!")
    return false
  end
  Lua_Logout(tostring(config.report_host))
  local stat_install = bind("stat_install", "int")
  if installed_union_id ~= 0 then
    Lua_Logout("cover install!!!")
    stat_install(3)
  else
    stat_install(1)
  end
  local r = bind("stat_http_post", "int")(config.install_report_url, nil, 0, true)
  Lua_Logout(tostring(config.install_report_url))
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
  return InstallReport(global_tb_version, report_union_id, config.app_id)
end

---------------------------------------------------------------------------
-- Installation steps, in the order OnInstall takes them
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
  local h = create(nil, 0, WString.New(nil, "Global\\ZinInstallFiles_" .. config.inner_name))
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
local unlock_product_files = function() end

local function StopProductPrograms()
  Lua_KillAllTaskByName(config.main_app_process)
  Lua_KillAllTaskByName(MAIN_APP)
  if config.second_app then Lua_KillAllTaskByName(config.second_app) end
  Sleep(2000)
end

local function CheckOldShellExtensions(dir)
  local ext = common.ShellExtensions(config)
  if ext[1] then checkShellExt(dir .. "\\" .. ext[1]) end
  if config.shellext_menu_x64 then checkShellExt(dir .. "\\" .. config.shellext_menu_x64) end
end

-- A failed unpack or data file ends the installation before the registry
-- is written.
local function EndInstallation()
  staging:Remove()
  Lua_MsgBox(T("install.unpack_failed.text"), window_title)
  os.exit(0)
end

-- The payload unpacked into the install folder; a file that cannot be
-- replaced is moved to the staging folder and deleted at the next reboot.
local function UnpackPayload(dir)
  local function onCreateError(path, code)
    Lua_Logout(tostring(path) .. string.format("  创建文件出错:%d", code))
    local tmp = staging:NewName(config.staging_file_prefix)
    Lua_Logout(tostring(tmp))
    if tmp and Lua_MoveFile(path, tmp) == true then
      Lua_DeleteFileAfterReboot(tmp)
      return 0
    end
    return 2
  end
  if Lua_UnCompress7z("App.7z", dir, false, nil, onCreateError) ~= true then
    Lua_Logout("unpacking into " .. tostring(dir) .. " failed, installation ended")
    EndInstallation()
  end
end

-- The uninstaller's two data files. One that could not be written whole
-- would leave an uninstall entry whose uninstaller cannot run.
local function LeaveUninstallData(dir)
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
    EndInstallation()
  end
end

-- The product's helper library (func_helper.dll), when the payload has one:
-- loaded for the steps below and unloaded after the shortcuts.
local helper_lib, helper_path = nil, nil
local function LoadHelperLibrary(dir)
  helper_path = dir .. "\\func_helper.dll"
  if Lua_PathFileExists(helper_path) then
    helper_lib = GLibTab[helper_path]
  else
    Lua_Logout("no func_helper.dll in the payload, helper steps skipped")
  end
end
local function HelperFunction(name, rettype)
  if not helper_lib then return nil end
  return (helper_lib:Get(name, rettype))
end
local function UnloadHelperLibrary()
  if helper_lib then
    helper_lib:UnLoad()
    GLibTab[helper_path] = nil
  end
end

-- A certificate the product ships for import is removed once imported.
local function ImportCertificate(dir)
  local IsOSWin7 = HelperFunction("IsOSWin7", "bool")
  if IsOSWin7 and IsOSWin7() == true then Lua_Logout("Win7") end
  local cert = config.import_certificate
  local Import = HelperFunction("ImportCertificate", "bool")
  if cert and Import and Import(WString.New(nil, dir .. "\\" .. cert)) == true then
    Lua_Logout("ImportCert OK")
  end
  if cert then Lua_DeleteFile(dir .. "\\" .. cert) end
end

-- The merchant id, recorded on a first install only.
local function RecordMerchantId()
  local R = config.reg_sub_key
  if Lua_RegQuery("HKCU", R, "MerchantID") == "" then Lua_RegDel("HKCU", R, "MerchantID") end
  if Lua_RegQuery("HKLM", R, "AppPath") == nil and Lua_RegQuery("HKCU", R, "AppPath") == nil
      and config.merchant_id ~= nil then
    Lua_RegAdd("HKCU", R, "MerchantID", "REG_SZ", config.merchant_id, config.merchant_id_overwrite)
  end
end

-- The product key's values and the uninstall entry (reg_add_list), then the
-- language chosen and the configuration's own values.
local function WriteRegistryValues(dir)
  local R, U = config.reg_sub_key, config.uninst_sub_key
  local cover = global_cover_unionId
  local uninstaller = '"' .. dir .. "\\Uninstall.exe" .. '"'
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
    { hkey = "HKCU", subkey = R, value = "DisplayVersion", datatype = "REG_SZ", data = config.version, overwrite = true },
    { hkey = "HKCU", subkey = R, value = "Version", datatype = "REG_DWORD", data = global_dwversion, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "DisplayIcon", datatype = "REG_SZ", data = main_app_fullpath, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "DisplayName", datatype = "REG_SZ", data = config.product_name, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "DisplayVersion", datatype = "REG_SZ", data = config.version, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "EstimatedSize", datatype = "REG_DWORD", data = global_need_disk_space / 1024, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "NoModify", datatype = "REG_DWORD", data = 1, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "NoRepair", datatype = "REG_DWORD", data = 1, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "Publisher", datatype = "REG_SZ", data = config.company_name, overwrite = true },
    -- Quoted, so a path with spaces cannot be read as C:\Program.exe.
    { hkey = "HKLM", subkey = U, value = "UninstallString", datatype = "REG_SZ", data = uninstaller, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "QuietUninstallString", datatype = "REG_SZ", data = uninstaller .. " /S", overwrite = true },
    { hkey = "HKLM", subkey = U, value = "InstallLocation", datatype = "REG_SZ", data = dir, overwrite = true },
    { hkey = "HKLM", subkey = U, value = "InstallDate", datatype = "REG_SZ", data = os.date("%Y%m%d"), overwrite = true },
  }
  -- The product's pages, when the configuration has them.
  for _, page in ipairs({ { "URLInfoAbout", config.about_url }, { "HelpLink", config.help_url } }) do
    if page[2] then
      reg_add_list[#reg_add_list + 1] = { hkey = "HKLM", subkey = U, value = page[1], datatype = "REG_SZ", data = page[2], overwrite = true }
    end
  end
  for _, e in ipairs(reg_add_list) do
    Lua_RegAdd(e.hkey, e.subkey, e.value, e.datatype, e.data, e.overwrite)
  end
  -- The uninstaller speaks the language of the install when one was chosen.
  if global_language_used ~= nil and (config.language ~= nil or global_language_used ~= "zh-CN") then
    Lua_RegAdd("HKLM", R, "Language", "REG_SZ", tostring(global_language_used), true)
  elseif Lua_RegQuery("HKLM", R, "Language") ~= nil then
    Lua_RegDel("HKLM", R, "Language")
  end
  for _, e in ipairs(global_custom_reg_list or {}) do
    Lua_RegAdd(e.hkey, e.subkey, e.value, e.datatype, e.data, e.overwrite)
  end
end

-- %COMMPROGRAMS% and %DESKTOP% for the shortcut paths below.
local function PublishShellFolders()
  Lua_RegVarByCSIDL("COMMPROGRAMS", 23)
  Lua_RegVarByCSIDL("DESKTOP", 16)
end

local function AllowAccountPrivilege(dir)
  local Allow = HelperFunction("AllowAccountPrivilege", "bool")
  if Allow then Allow(WString.New(nil, dir)) end
  Lua_Logout("ZINSE_OnInstall_8")
end

local function DeleteOldDesktopShortcut()
  if config.old_product_name then
    Lua_DeleteFile("%DESKTOP%\\" .. config.old_product_name .. ".lnk")
  end
end

local function RegisterShellExtensions(dir)
  local registered = 0
  for _, rel in ipairs(common.ShellExtensions(config)) do
    if rel and Lua_PathFileExists(dir .. "\\" .. rel) then
      Lua_RegistDll(dir .. "\\" .. rel, "/i /s", false)
      -- The system's own regsvr32 (Sysnative: not redirected for a 32-bit host).
      local regsvr = Lua_IsWow64() and Lua_ExpandEnv("%SystemRoot%\\Sysnative\\regsvr32.exe") or common.SystemProgram("regsvr32.exe")
      AddUndo(regsvr, '/u /s "' .. dir .. "\\" .. rel .. '"')
      registered = registered + 1
    end
  end
  if registered == 0 then Lua_Logout("no shell extension in the payload, registration skipped") end
end

local function CreateDesktopShortcut()
  if DesktopShortcutChk ~= true then return end
  local Create = HelperFunction("CreateDesktopShortcut", "void")
  if Create then
    Create(WString.New(nil, main_app_fullpath), WString.New(nil, tostring(config.main_wnd_cls)),
           WString.New(nil, config.product_name))
  else
    -- Without the helper library the host makes the link itself.
    Lua_CreateShortcut(main_app_fullpath, "%DESKTOP%\\" .. config.product_name .. ".lnk", "", nil)
  end
end

-- The start-menu folder with the product's and the uninstaller's shortcuts;
-- the choice is recorded as StartMenuShortcutChk.
local function CreateStartMenuShortcuts(dir)
  local R = config.reg_sub_key
  if StartMenuShortcutChk ~= true then
    Lua_RegAdd("HKCU", R, "StartMenuShortcutChk", "REG_DWORD", 0, true)
    return
  end
  local F = "%COMMPROGRAMS%\\" .. config.product_name
  DeleteFileAndDirect(F, true)
  Lua_DeleteFile(F)
  fsredir:Revert()
  Lua_CreateShortcut(main_app_fullpath, F .. "\\" .. config.product_name .. ".lnk", "/menu", nil)
  if Lua_PathFileExists(dir .. "\\Uninstall.exe") then
    local name = T("shortcut.uninstall", { product = config.product_name })
    Lua_CreateShortcut(dir .. "\\Uninstall.exe", F .. "\\" .. name .. ".lnk", "", nil)
  else
    Lua_Logout("no Uninstall.exe in the payload, uninstall shortcut skipped")
  end
  Lua_RegAdd("HKCU", R, "StartMenuShortcutChk", "REG_DWORD", 1, true)
end

-- Start with Windows: the quoted program path, then the switch.
local function WriteAutostart(dir)
  local run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
  if ShouldStartWithWindowsChk == true then
    Lua_RegAdd("HKCU", run_key, AUTOSTART_VALUE, "REG_SZ", '"' .. dir .. "\\" .. MAIN_APP .. '" /auto', true)
  else
    Lua_RegDel("HKCU", run_key, AUTOSTART_VALUE)
  end
end

local function CreateLogFolder(dir)
  if config.create_log_folder then Lua_CreateDirectory(dir .. "\\log") end
end

function ZINSE_OnInstall()
  local dir = global_install_path
  unlock_product_files = LockProductFiles()
  fresh_install = Lua_RegQuery("HKLM", config.uninst_sub_key, "InstallLocation") == nil

  RemoveOldService()
  StopProductPrograms()
  CheckOldShellExtensions(dir)
  staging:UseDriveOf(dir)
  UnpackPayload(dir)
  LeaveUninstallData(dir)
  main_app_fullpath = dir .. "\\" .. config.main_app
  LoadHelperLibrary(dir)
  ImportCertificate(dir)
  RecordMerchantId()
  WriteRegistryValues(dir)
  fsredir:Disable()
  PublishShellFolders()
  AllowAccountPrivilege(dir)
  DeleteOldDesktopShortcut()
  RegisterShellExtensions(dir)
  CreateDesktopShortcut()
  CreateStartMenuShortcuts(dir)
  WriteAutostart(dir)
  UnloadHelperLibrary()
  fsredir:Revert()
  CreateLogFolder(dir)
  staging:Remove()
end

---------------------------------------------------------------------------
-- Completion
---------------------------------------------------------------------------

-- An update that shows no completion page starts the product at once.
local function StartUpdatedProduct()
  if is_upgrade == true and global_show_completewindow == false then
    Lua_ExplorerExec(global_install_path .. "\\" .. config.main_app, "")
  end
end

function ZINSE_BeforeComplete()
  StartUpdatedProduct()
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
