-- Uninstall logic of a product installed by the Zelvo installer, run by the
-- product's uninstaller next to the configuration chunk that the installer
-- left in the install folder. Read top to bottom: the product's
-- configuration, read once; the helpers (statistics, feedback, which folder
-- is ours, the install record); the uninstall steps, one local function
-- each; the events that call them in order (BeforeInit, OnUninstall,
-- FeedBack, AfterUnintall). Helpers shared with the install script
-- (fsredir, Sleep, paht_remove_filename, DeleteFileAndDirect, common) come
-- from common.lua, which the build compiles in before this file.

local script_version = "1.0.2.55"
local Configured = common.Configured
local staging = common.staging

-- The configuration script's values this script reads. A piece the product
-- does not have (no service, no shell extension, ...) is nil. Values that
-- BeforeInit decides (global_install_path, global_union_id) are read where
-- they are used.
local config = {
  product_name = tostring(global_product_name),
  inner_name = tostring(global_product_name_inner),
  version = global_version,
  reg_sub_key = global_reg_sub_key,
  uninst_sub_key = global_uninst_sub_key,
  reg_run_key = global_reg_run_key,
  main_app = tostring(global_main_app_name),
  main_app_process = global_main_app_name_inner,
  second_app = Configured(global_second_app_name),
  service_app = Configured(global_service_app_name),
  shellext = Configured(global_shellext_dll),
  shellext_x64 = Configured(global_shellext_dll_x64),
  shellext_menu_x64 = Configured(global_shellext_menu_dll_x64),
  -- A former main program whose shortcuts may still be around.
  old_product_name = Configured(global_old_product_name),
  staging_file_prefix = global_staging_file_prefix or "zin",
  -- Files the product makes while it runs, removed with what it installed.
  uninstall_delete = Configured(global_uninstall_delete),
  uninstall_delete_if_empty = Configured(global_uninstall_delete_if_empty),
  -- The uninstall report and feedback (only with the product's statistics library).
  app_id = global_app_id,
  report_host = global_udp_install_uninstall_url,
  report_port = global_udp_un_install_port,
  uninstall_report_url = global_Uninstall_PostURL,
  feedback_url = global_Uninstall_ReasonURL,
  -- The feedback source id the report server knows the product by, when configured.
  feedback_source_id = tonumber(global_feedback_source_id),
}
-- Names the installation gave the product's pieces.
local OLD_SERVICE = config.inner_name .. "Svc"
local AUTOSTART_VALUE = config.inner_name
local FIREWALL_RULE = config.inner_name

local stat_module = nil
local stat_lib_path = nil
local version_numbers = {}

---------------------------------------------------------------------------
-- Helpers
---------------------------------------------------------------------------

function CheckPathExist(path)
  if path == nil then return 0 end
  local f = GLibTab["Shlwapi"]:Get("PathFileExistsW", "int")
  return tonumber((f(WString.New(nil, path)))) or 0
end

function GetUnionID()
  global_union_id = tonumber(Lua_RegQuery("HKCU", config.reg_sub_key, "UnionId"))
      or tonumber(Lua_RegQuery("HKLM", config.reg_sub_key, "UnionId")) or 1
  Lua_Logout(tostring(global_union_id))
end

function UninstallService()
  common.RemoveService(config.service_app, OLD_SERVICE)
end

-- The installer's form of a folder path, so that a folder recorded by an older
-- installer ("D:/Apps/Product/", "D:\Apps\.\Product") is the folder it installed:
-- backslash separators, "." and ".." resolved, no trailing separator except after
-- a drive root. Paths without a drive letter only get their separators.
function NormalizePath(path)
  if type(path) ~= "string" then return path end
  local p = string.gsub(path, "/", "\\")
  local drive, rest = string.match(p, "^(%a:)(.*)$")
  if not drive or (rest ~= "" and string.sub(rest, 1, 1) ~= "\\") then return p end
  local parts = {}
  for part in string.gmatch(rest, "[^\\]+") do
    if part == ".." then
      if #parts > 0 then table.remove(parts) end
    elseif part ~= "." then
      parts[#parts + 1] = part
    end
  end
  return drive .. "\\" .. table.concat(parts, "\\")
end

function CreateSubtatModule()
  local m = {}
  local lib = GLibTab[stat_lib_path]
  if not lib then return m end
  m.lib = lib
  local types = {
    stat_init = "bool", stat_level = false, stat_unionid = false, stat_appid = false,
    stat_install = "int", stat_version_ex = false, stat_install_addr = false,
    stat_close = false, stat_http_post = "int",
  }
  for name, rettype in pairs(types) do
    m[name] = (lib:Get(name, rettype or nil))
  end
  return m
end

function InitSubStat()
  if not stat_module then return false end
  if not stat_module.stat_init() then
    Lua_Logout("stat_init failed!")
    return false
  end
  stat_module.stat_level(2)
  stat_module.stat_unionid(tonumber(global_union_id))
  stat_module.stat_appid(config.app_id)
  stat_module.stat_install_addr(config.report_host, tonumber(config.report_port))
  local v = version_numbers
  stat_module.stat_version_ex(v[1], v[2], v[3], v[4])
  Lua_Logout(tostring(config.report_host))
  return true
end

function UninstallReport()
  if not stat_module then return false end
  stat_module.stat_install(2)
  stat_module.stat_http_post(config.uninstall_report_url, nil, 0, true)
  Lua_Logout(tostring(config.uninstall_report_url))
  return true
end

function UninstallReason(text)
  if not stat_module then return false end
  stat_module.stat_install(2)
  stat_module.stat_http_post(config.feedback_url, text, #text, true)
  Lua_Logout("report reason" .. tostring(config.uninstall_report_url))
  return true
end

local function Clean(text)
  text = string.gsub(text, "/r/n", "")
  text = string.gsub(text, "%s+", "")
  return text
end

local function JsonString(text)
  return '"' .. string.gsub(text, '[%c"\\]', function(c)
    if c == '"' then return '\\"' end
    if c == "\\" then return "\\\\" end
    return string.format("\\u%04x", string.byte(c))
  end) .. '"'
end

function FeedBack()
  if tbContact ~= nil or ReasonID ~= nil then
    tbContact = Clean(tbContact)
    tbSuggest = Clean(tbSuggest)
    local source = config.feedback_source_id
    uninstreason = "{" ..
        (source and '"come_from":' .. string.format("%d", source) .. "," or "") ..
        '"content_ids":' .. JsonString(tostring(ReasonID)) .. "," ..
        '"uninstsuggest":' .. JsonString(tbSuggest) .. "," ..
        '"contact":' .. JsonString(tbContact) .. "}"
    UninstallReason(uninstreason)
  end
end

-- The install folder is removed only when it is really ours: it holds the
-- uninstaller's data file. A wrong path in the registry must not cost a user
-- their files (the host's deleters also refuse drive roots and system folders).
-- Well-known folders (CSIDL numbers) and a few more are never install folders.
local KNOWN_FOLDERS = { 0x00, 0x02, 0x05, 0x06, 0x07, 0x0b, 0x0d, 0x0e, 0x10, 0x14, 0x16, 0x17, 0x18,
  0x19, 0x1a, 0x1c, 0x20, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2e, 0x35, 0x36, 0x37 }
local function FolderKey(p) return string.lower((string.gsub(tostring(p), "\\+$", ""))) end
local function IsKnownFolder(path)
  local key = FolderKey(path)
  local profile = Lua_ExpandEnv("%USERPROFILE%")
  for _, f in ipairs({ Lua_ExpandEnv("%TEMP%"), Lua_ExpandEnv("%TMP%"), profile .. "\\Downloads",
                       paht_remove_filename(profile) }) do
    if FolderKey(f) == key then return true end
  end
  for _, csidl in ipairs(KNOWN_FOLDERS) do
    if Lua_RegVarByCSIDL("ZIN_KNOWN_FOLDER", csidl) == true and
        FolderKey(Lua_ExpandEnv("%ZIN_KNOWN_FOLDER%")) == key then
      return true
    end
  end
  return false
end
-- Only a plain absolute folder below a drive root counts: no "." or ".."
-- parts, no empty parts, no forward slashes (they could name the root).
local function IsOurInstallFolder(path)
  if type(path) ~= "string" or not string.match(path, "^%a:\\[^/]+$") then return false end
  local rest = string.sub(path, 4)
  if string.sub(rest, -1) == "\\" then rest = string.sub(rest, 1, -2) end
  for part in string.gmatch(rest .. "\\", "([^\\]*)\\") do
    if part == "" or string.match(part, "^[%s%.]+$") then return false end
  end
  if IsKnownFolder(path) then return false end
  return CheckPathExist(path .. "\\Uninst.dar0") == 1
end
-- Decided once, before anything of the folder is touched.
local install_folder_ours = false

local function SameFile(a, b) return string.lower(tostring(a)) == string.lower(tostring(b)) end

---------------------------------------------------------------------------
-- Uninstall by the install record
---------------------------------------------------------------------------

local k32 = GLibTab["kernel32"]
local FindFirst = k32 and k32:Get("FindFirstFileW", "int")
local FindNext = k32 and k32:Get("FindNextFileW", "int")
local FindClose = k32 and k32:Get("FindClose", "int")
local RemoveDirectory = k32 and k32:Get("RemoveDirectoryW", "int")
local FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_REPARSE_POINT = 0x10, 0x400

-- The entries of a folder: { name = ..., folder = bool, link = bool }, nil
-- when it cannot be listed.
function ListFolder(folder)
  if not (FindFirst and FindNext and FindClose) then return nil end
  local data = RawBuffer.New(592)  -- WIN32_FIND_DATAW
  local h = FindFirst(WString.New(nil, folder .. "\\*"), data)
  if h == nil or h == -1 or h == 0 then return nil end
  local out = {}
  repeat
    local name = data:OffsetGetAsWString(44)
    local attrs = data:OffsetGetAsUInt32(0)
    if name ~= "." and name ~= ".." then
      out[#out + 1] = { name = name, folder = bit32.band(attrs, FILE_ATTRIBUTE_DIRECTORY) ~= 0,
                        link = bit32.band(attrs, FILE_ATTRIBUTE_REPARSE_POINT) ~= 0 }
    end
  until (tonumber((FindNext(h, data))) or 0) == 0
  FindClose(h)
  return out
end

-- Every file (and link) below folder, never through a link.
local function FilesBelow(folder, out)
  out = out or {}
  for _, e in ipairs(ListFolder(folder) or {}) do
    local p = folder .. "\\" .. e.name
    if e.folder and not e.link then FilesBelow(p, out) else out[#out + 1] = p end
  end
  return out
end

-- The record's relative paths: no drive, no root, no "..", no empty part.
local function SafeRelative(rel)
  if type(rel) ~= "string" or rel == "" or string.find(rel, "[:/]") or string.sub(rel, 1, 1) == "\\" then
    return false
  end
  for part in string.gmatch(rel .. "\\", "([^\\]*)\\") do
    if part == "" or string.match(part, "^[%s%.]+$") then return false end
  end
  return true
end

-- The install record in the folder: its entries, or nil and "none" (no
-- record: an install from before records) or the reason it is unreadable.
-- The host reads it where it can; the text is read the same way here.
function ReadInstallRecord(folder)
  if Lua_ReadInstallRecord then return Lua_ReadInstallRecord(folder) end
  local f = io.open(folder .. "\\Uninst.rec", "rb")
  if not f then return nil, "none" end
  local text = f:read("*a")
  f:close()
  local entries, n = {}, 0
  local pos = 1
  while pos <= #text do
    local e = string.find(text, "\r\n", pos, true)
    if not e then break end  -- a torn last line
    local line = string.sub(text, pos, e - 1)
    n = n + 1
    pos = e + 2
    if n == 1 then
      if line ~= "ZINSTALL-RECORD 1" then return nil, "Uninst.rec: line 1: not a record" end
    else
      local kind, state, rest = string.match(line, "^([DFIP]) (%S+) ?(.*)$")
      local entry
      if kind == "D" and (state == "n" or state == "e") then
        entry = { path = rest, folder = true, existed = state == "e", size = 0 }
      elseif kind == "F" and (state == "n" or state == "e") then
        local size, crc, path = string.match(rest, "^(%d+) (%S+) (.+)$")
        if size then entry = { path = path, folder = false, existed = state == "e", size = tonumber(size),
                               crc = crc ~= "-" and crc or nil } end
      elseif kind == "I" and (state == "n" or state == "e") and rest == "" then
        entries.folder_existed = state == "e"
        entry = true
      elseif kind == "P" and string.match(state, "^%d+$") and rest == "" then
        entries.created_parents = tonumber(state)
        entry = true
      end
      if entry ~= true then
        if not entry or not SafeRelative(entry.path) then
          return nil, "Uninst.rec: line " .. n .. ": unreadable"
        end
        entries[#entries + 1] = entry
      end
    end
  end
  if n == 0 then return nil, "Uninst.rec: empty" end
  return entries
end

-- Files the product makes while it runs, named by the publisher: folders
-- ("log\\", removed whole) and names with * and ? in one folder ("*.tmp",
-- "cache\\*.bin"), all below the install folder.
local function Wildcard(pattern)
  local p = string.gsub(string.lower(pattern), "[%^%$%(%)%%%.%[%]%+%-]", "%%%0")
  p = string.gsub(p, "%*", ".*")
  p = string.gsub(p, "%?", ".")
  return "^" .. p .. "$"
end
local function RemoveRunTimeFiles(dir, on_error)
  local text = config.uninstall_delete
  if not text then return end
  for item in string.gmatch(text, "[^;]+") do
    item = string.gsub(string.gsub(item, "^%s+", ""), "%s+$", "")
    local as_folder = string.sub(item, -1) == "\\"
    local rel = as_folder and string.sub(item, 1, -2) or item
    if not SafeRelative(rel) then
      Lua_Logout("run-time files \"" .. item .. "\" not removed: not a path below the install folder")
    elseif as_folder then
      local path = dir .. "\\" .. rel
      if Lua_PathFileExists(path) then
        Lua_Logout("run-time folder removed: " .. path)
        Lua_DelFileRecursiveEx(path, on_error)
      end
    else
      local parent, name = string.match(rel, "^(.*)\\([^\\]+)$")
      local folder = parent and dir .. "\\" .. parent or dir
      local match = Wildcard(name or rel)
      for _, e in ipairs(ListFolder(folder) or {}) do
        if not e.folder and string.match(string.lower(e.name), match) then
          Lua_Logout("run-time file removed: " .. folder .. "\\" .. e.name)
          Lua_DelFileRecursiveEx(folder .. "\\" .. e.name, on_error)
        end
      end
    end
  end
end

-- Removes what the record names (files the install put there, then its
-- empty folders, deepest first), the publisher's run-time files and the
-- record's own files; a file that was there before the install, and
-- anything else, stays and is logged. The uninstaller host learns what stays
-- (UninstallKept) and how many folder levels, the install folder first, it
-- may remove once they are empty (UninstallFolderLevels).
function UninstallByRecord(dir, record, own, on_error)
  Lua_Logout("uninstall by the install record of " .. dir .. ": " .. #record .. " entries")
  for i = #record, 1, -1 do
    local e = record[i]
    local path = dir .. "\\" .. e.path
    if not e.folder then
      if e.existed then
        Lua_Logout("kept, it was there before the install: " .. path)
      elseif Lua_PathFileExists(path) then
        -- The uninstaller's own waiting program too: on_error moves it out.
        Lua_DelFileRecursiveEx(path, on_error)
      end
    end
  end
  RemoveRunTimeFiles(dir, on_error)
  -- Folders the product makes (its data folder), removed only when empty.
  for item in string.gmatch(config.uninstall_delete_if_empty or "", "[^;]+") do
    item = string.gsub(string.gsub(item, "^%s+", ""), "[%s\\]+$", "")
    if SafeRelative(item) and RemoveDirectory then RemoveDirectory(WString.New(nil, dir .. "\\" .. item)) end
  end
  for _, name in ipairs({ "Uninst.dar0", "Uninst.dar1", "Uninst.rec" }) do
    local path = dir .. "\\" .. name
    if Lua_PathFileExists(path) then Lua_DelFileRecursiveEx(path, on_error) end
  end
  if Lua_PathFileExists(dir .. "\\Uninst.tx") then Lua_DelFileRecursiveEx(dir .. "\\Uninst.tx", on_error) end
  for i = #record, 1, -1 do
    local e = record[i]
    if e.folder and not e.existed and RemoveDirectory then
      RemoveDirectory(WString.New(nil, dir .. "\\" .. e.path))
    end
  end
  local kept = {}
  for _, p in ipairs(FilesBelow(dir)) do
    if not SameFile(p, own) then
      kept[#kept + 1] = p
      Lua_Logout("kept, not the product's: " .. p)
    end
  end
  -- The folder levels the install made: none when the install folder was
  -- there before (as a record without the line says), else it and the
  -- parents the install made.
  local levels = 0
  if record.folder_existed == false then levels = 1 + (tonumber(record.created_parents) or 0) end
  if #kept > 0 then
    Lua_Logout("install folder kept: " .. #kept .. " file(s) in it are not the product's")
  end
  UninstallByRecordRun = true
  UninstallKept = table.concat(kept, "\n")
  UninstallFolderLevels = levels
end

---------------------------------------------------------------------------
-- Set-up: BeforeInit finds the install folder and the statistics library
---------------------------------------------------------------------------

-- The configured folder, else the one the uninstall entry records.
local function FindInstallFolder()
  if global_install_path == nil or CheckPathExist(global_install_path) ~= 1 then
    global_install_path = Lua_RegQuery("HKLM", config.uninst_sub_key, "InstallLocation")
  end
  global_install_path = NormalizePath(global_install_path)
  main_app_fullpath = tostring(global_install_path) .. "\\" .. tostring(config.main_app_process)
end

-- The product's statistics library, copied beside the uninstaller (the
-- install folder goes), when the product has one.
local function OpenStatistics()
  uninstall_work_dir = paht_remove_filename(Lua_GetModuleFileName())
  if global_install_path ~= nil and CheckPathExist(global_install_path .. "\\qmstat.dll") == 1 then
    stat_lib_path = uninstall_work_dir .. "\\qmstat.dll"
    Lua_CopyFile(global_install_path .. "\\qmstat.dll", stat_lib_path)
    -- The library's transport, when the product ships one.
    if CheckPathExist(global_install_path .. "\\udp_qm.dll") == 1 then
      Lua_CopyFile(global_install_path .. "\\udp_qm.dll", uninstall_work_dir .. "\\udp_qm.dll")
    end
    if CheckPathExist(stat_lib_path) == 1 then
      stat_module = CreateSubtatModule()
      InitSubStat()
    end
  end
end

function ZINSE_BeforeInit()
  Lua_Logout("script_version:" .. script_version)
  GetUnionID()
  version_numbers = common.VersionNumbers(config.version)
  FindInstallFolder()
  OpenStatistics()
end

---------------------------------------------------------------------------
-- Uninstall steps, in the order doUninstall takes them
---------------------------------------------------------------------------

local function StopProductPrograms()
  UninstallService()
  Sleep(1000)
  Lua_KillAllTaskByName(config.main_app_process)
  Lua_KillAllTaskByName(config.main_app)
  if config.second_app then Lua_KillAllTaskByName(config.second_app) end
  Sleep(1000)
  if config.second_app then Lua_KillAllTaskByName(config.second_app) end
end

-- Unregistered and deleted, or moved aside and deleted at the next reboot.
local function RemoveShellExtensions(dir)
  local exts = common.ShellExtensions(config)
  if not exts[1] and not exts[2] then Lua_Logout("no shell extension configured, unregistration skipped") end
  for i = 1, 2 do
    local path = exts[i] and tostring(dir) .. "\\" .. exts[i]
    if path and install_folder_ours and Lua_PathFileExists(path) then
      Lua_RegistDll(path, "/u /s", false)
      if Lua_DeleteFileEx(path) ~= true then
        Lua_Logout(path .. "  Delete Failed!!!")
        local tmp = Lua_PathYetAnotherMakeUniqueName(Lua_GetTempPath() .. "\\sh000001.tmp")
        if Lua_MoveFile(path, tmp) == true then Lua_DeleteFileAfterReboot(tmp) end
      end
    end
  end
end

-- The firewall rules of the second program, removed as the installer adds
-- them: netsh by its full path, the rule's name and program quoted.
local function RemoveFirewallRules(dir)
  if not config.second_app then
    Lua_Logout("no second program configured, firewall rules skipped")
    return
  end
  local netsh = "%windir%\\system32\\netsh.exe"
  local params = 'advfirewall firewall delete rule name="' .. FIREWALL_RULE .. '" program="' ..
      dir .. "\\" .. config.second_app .. '"'
  Lua_Exec(netsh, "", params, true)
  Lua_Logout(params)
end

-- The product's shortcuts go under its former name too, that one first.
local function ShortcutNames()
  if config.old_product_name then return { config.old_product_name, config.product_name } end
  return { config.product_name }
end

local function RemoveShortcuts()
  local names = ShortcutNames()
  fsredir:Disable()
  Lua_RegVarByCSIDL("DESKTOP", 16)
  for _, name in ipairs(names) do Lua_DeleteFile("%DESKTOP%\\" .. name .. ".lnk") end

  local appdata = Lua_ExpandEnv("%APPDATA%")
  local taskbar = "%s\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar\\%s.lnk"
  for _, name in ipairs(names) do Lua_Exec(string.format(taskbar, appdata, name), "taskbarunpin") end
  local quick = "%s\\Microsoft\\Internet Explorer\\Quick Launch\\%s.lnk"
  for _, name in ipairs(names) do Lua_DeleteFile(string.format(quick, appdata, name)) end

  Lua_RegVarByCSIDL("COMMPROGRAMS", 23)
  local startmenu = "%s\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\StartMenu\\%s.lnk"
  for _, name in ipairs(names) do Lua_Exec(string.format(startmenu, appdata, name), "startunpin") end
  Sleep(1000)

  if config.old_product_name then DeleteFileAndDirect("%COMMPROGRAMS%\\" .. config.old_product_name, true) end
  start_menu_app_dir = "%COMMPROGRAMS%\\" .. config.product_name
  DeleteFileAndDirect(start_menu_app_dir, true)
  Lua_DeleteFile(start_menu_app_dir)
  fsredir:Revert()
end

-- The install folder's files: by the install record, or the whole folder
-- of an install from before records. Returns whether files of the product
-- are left (a file that can be neither deleted nor moved aside). The
-- uninstaller's own waiting program is the host's to schedule.
local function RemoveInstalledFiles(dir)
  if not install_folder_ours then
    return dir ~= nil and CheckPathExist(dir) == 1
  end
  local files_left = false
  local own = dir .. "\\Uninstall.exe"
  local function OnDeleteError(path, code)
    Lua_Logout(tostring(path) .. string.format("  delete file failed:%d", code))
    local tmp = staging:NewName(config.staging_file_prefix)
    Lua_Logout(tostring(tmp))
    if tmp and Lua_MoveFile(path, tmp) == true then
      Lua_DeleteFileAfterReboot(tmp)
    elseif not SameFile(path, own) then
      files_left = true
    end
  end
  local record, why = ReadInstallRecord(dir)
  if record then
    UninstallByRecord(dir, record, own, OnDeleteError)
  elseif why == "none" then
    -- Installed before installs were recorded: the folder goes whole.
    Lua_DelFileRecursiveEx(dir, OnDeleteError)
  else
    -- A record that cannot be read names nothing safely: nothing of the
    -- folder is removed and the entry stays, so the uninstall can run again.
    Lua_Logout("install record unreadable (" .. tostring(why) .. "): nothing in " .. dir .. " removed")
    UninstallByRecordRun = true
    UninstallKept = dir
    UninstallFolderLevels = 0
    files_left = true
  end
  return files_left
end

-- The product's keys (reg_del_list) and its autostart value; kept while
-- files of the product are left, so the uninstall can be run again.
local function RemoveRegistryEntries(dir, files_left)
  reg_del_list = {
    { "HKLM", config.reg_sub_key },
    { "HKCU", config.reg_sub_key },
    { "HKLM", config.uninst_sub_key },
    { "HKCU", config.reg_run_key },
  }
  if files_left then
    Lua_Logout("files of the product left in " .. tostring(dir) .. ", registry entries kept")
    return
  end
  for _, k in ipairs(reg_del_list) do
    Lua_RegDel(k[1], k[2])
    Lua_Logout(k[1] .. "\\" .. tostring(k[2]))
  end
  -- The installer's autostart value, named by the inner name in the Run key.
  Lua_RegDel("HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Run", AUTOSTART_VALUE)
end

local function RemoveUserData()
  if ClearUserData == true then
    Lua_DelFileRecursive("%LOCALAPPDATA%\\" .. config.inner_name)
  end
  Lua_DelFileRecursive("%TEMP%\\" .. config.inner_name)
end

-- The files go first: a file that cannot be removed keeps the registry
-- entry, so the uninstall can be run again.
function doUninstall()
  local dir = global_install_path
  install_folder_ours = IsOurInstallFolder(dir)
  if not install_folder_ours then
    Lua_Logout("install folder not removed, not an install folder: " .. tostring(dir))
  end
  StopProductPrograms()
  if install_folder_ours then staging:UseDriveOf(dir) end
  RemoveShellExtensions(dir)
  if install_folder_ours then RemoveFirewallRules(dir) end
  RemoveShortcuts()
  local files_left = RemoveInstalledFiles(dir)
  RemoveRegistryEntries(dir, files_left)
  staging:Remove()
  RemoveUserData()
  return true
end

function doClean()
  if stat_module and stat_module.lib then
    Sleep(6000)
    stat_module.stat_close(50)
    stat_module.lib:UnLoad()
  end
  if _UninstallLib ~= nil then _UninstallLib.lib:UnLoad() end
  if ChkUserSetting ~= true then
    Lua_RegVarByCSIDL("APPDATA_USER", 26)
    Lua_RegVarByCSIDL("APPDATA_ALLUSER", 35)
  end
  Lua_DeleteFile(_Uninstall_Path)
  -- After an uninstall by the record the uninstaller host schedules the
  -- folders the install made, once the waiting uninstaller is scheduled.
  if install_folder_ours and not UninstallByRecordRun then Lua_DeleteFileAfterReboot(global_install_path) end
end

---------------------------------------------------------------------------
-- Events
---------------------------------------------------------------------------

function ZINSE_OnUninstall()
  doUninstall()
  UninstallReport()
end

function ZINSE_FeedBack()
  Lua_Logout("-----ZINSE_FeedBack----")
  FeedBack()
end

function ZINSE_AfterUnintall()
  Lua_Logout("-----install----")
  doClean()
end
