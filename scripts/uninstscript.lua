-- Uninstall logic of a product installed by the Zelvo installer, run by the
-- product's uninstaller next to the configuration chunk that the installer
-- left in the install folder.

local script_version = "1.0.2.55"
local stat_module = nil
local stat_lib_path = nil
local staging_folder = Lua_ExpandEnv("%TMP%")
local version_numbers = {}

-- The product's names all come from its configuration; a piece the product
-- does not have is an unset (or empty) value.
local function Configured(value)
  if type(value) == "string" and value ~= "" then return value end
  return nil
end
local MAIN_APP = tostring(global_main_app_name)
local SECOND_APP = Configured(global_second_app_name)
local SERVICE_APP = Configured(global_service_app_name)
local OLD_SERVICE = tostring(global_product_name_inner) .. "Svc"
local AUTOSTART_VALUE = tostring(global_product_name_inner)
local FIREWALL_RULE = tostring(global_product_name_inner)
-- A former main program whose shortcuts may still be around.
local OLD_NAME = Configured(global_old_product_name)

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
-- Helpers
---------------------------------------------------------------------------

function Sleep(ms)
  local f = GLibTab["kernel32"]:Get("Sleep")
  if f then f(ms) end
end

function CheckPathExist(path)
  if path == nil then return 0 end
  local f = GLibTab["Shlwapi"]:Get("PathFileExistsW", "int")
  return tonumber((f(WString.New(nil, path)))) or 0
end

function GetUnionID()
  global_union_id = tonumber(Lua_RegQuery("HKCU", global_reg_sub_key, "UnionId"))
      or tonumber(Lua_RegQuery("HKLM", global_reg_sub_key, "UnionId")) or 1
  Lua_Logout(tostring(global_union_id))
end

function DeleteFileAndDirect(path, flag)
  if path == nil then return end
  if flag then
    Lua_DelFileRecursive(path, function() end)
  else
    Lua_DelFileRecursive(path)
  end
end

-- System programs are named by their full path, never found through the search order.
local function SystemProgram(name)
  return Lua_ExpandEnv("%SystemRoot%\\System32\\" .. name)
end

function UninstallService()
  if not SERVICE_APP then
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

function paht_remove_filename(path)
  local folder = string.match(path, "^(%a:\\.+)\\[^\\]*$")
  if folder then return folder end
  return string.sub(path, 1, 3)
end

-- The installer's form of a folder path, so that a folder recorded by an older
-- installer ("D:/Apps/Zelvo/", "D:\Apps\.\Zelvo") is the folder it installed:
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

-- The firewall rules of the second program, removed as the installer adds
-- them: netsh by its full path, the rule's name and program quoted.
local function RemoveFirewallRules(dir)
  if not SECOND_APP then
    Lua_Logout("no second program configured, firewall rules skipped")
    return
  end
  local netsh = "%windir%\\system32\\netsh.exe"
  local params = 'advfirewall firewall delete rule name="' .. FIREWALL_RULE .. '" program="' ..
      dir .. "\\" .. SECOND_APP .. '"'
  Lua_Exec(netsh, "", params, true)
  Lua_Logout(params)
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
  stat_module.stat_appid(global_app_id)
  stat_module.stat_install_addr(global_udp_install_uninstall_url, tonumber(global_udp_un_install_port))
  local v = version_numbers
  stat_module.stat_version_ex(v[1], v[2], v[3], v[4])
  Lua_Logout(tostring(global_udp_install_uninstall_url))
  return true
end

function UninstallReport()
  if not stat_module then return false end
  stat_module.stat_install(2)
  stat_module.stat_http_post(global_Uninstall_PostURL, nil, 0, true)
  Lua_Logout(tostring(global_Uninstall_PostURL))
  return true
end

function UninstallReason(text)
  if not stat_module then return false end
  stat_module.stat_install(2)
  stat_module.stat_http_post(global_Uninstall_ReasonURL, text, #text, true)
  Lua_Logout("report reason" .. tostring(global_Uninstall_PostURL))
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
    -- The feedback source id the report server knows the product by, when configured.
    local source = tonumber(global_feedback_source_id)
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

---------------------------------------------------------------------------
-- Events
---------------------------------------------------------------------------

function ZINSE_BeforeInit()
  Lua_Logout("script_version:" .. script_version)
  GetUnionID()
  version_numbers = {}
  for d in string.gmatch(tostring(global_version), "(%d+)|*") do
    version_numbers[#version_numbers + 1] = tonumber(d)
  end
  if global_install_path == nil or CheckPathExist(global_install_path) ~= 1 then
    global_install_path = Lua_RegQuery("HKLM", global_uninst_sub_key, "InstallLocation")
  end
  global_install_path = NormalizePath(global_install_path)
  main_app_fullpath = tostring(global_install_path) .. "\\" .. tostring(global_main_app_name_inner)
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

-- Files that cannot be deleted are moved to a staging folder on the install
-- folder's drive. One beside the install folder is made only when a file needs
-- it (a folder of that name that was there before is not ours to remove).
local staging_made = false
local function StagingFolder()
  if staging_made or staging_folder == Lua_ExpandEnv("%TMP%") or Lua_PathFileExists(staging_folder) then
    return staging_folder
  end
  staging_made = Lua_CreateDirectory(staging_folder) == true
  return staging_folder
end
-- GetTempFileName makes an empty file of the name, which would otherwise stay.
local function StagingName()
  local tmp = Lua_GetTempFileName(StagingFolder(), global_staging_file_prefix or "zin")
  if not tmp then return nil end
  Lua_DeleteFile(tmp)
  local unique = Lua_PathYetAnotherMakeUniqueName(tmp)
  if unique == nil or unique == "" then return nil end
  return unique
end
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
  local text = Configured(global_uninstall_delete)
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
  for item in string.gmatch(Configured(global_uninstall_delete_if_empty) or "", "[^;]+") do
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

function doUninstall()
  local dir = global_install_path
  install_folder_ours = IsOurInstallFolder(dir)
  if not install_folder_ours then
    Lua_Logout("install folder not removed, not an install folder: " .. tostring(dir))
  end
  UninstallService()
  Sleep(1000)
  Lua_KillAllTaskByName(global_main_app_name_inner)
  Lua_KillAllTaskByName(MAIN_APP)
  if SECOND_APP then Lua_KillAllTaskByName(SECOND_APP) end
  Sleep(1000)
  if SECOND_APP then Lua_KillAllTaskByName(SECOND_APP) end

  if install_folder_ours and string.lower(string.sub(staging_folder, 1, 1)) ~= string.lower(string.sub(dir, 1, 1)) then
    staging_folder = paht_remove_filename(dir) .. "\\del_reboot"
  end

  local exts
  if Lua_IsWow64() then
    exts = { Configured(global_shellext_dll_x64), Configured(global_shellext_menu_dll_x64) }
  else
    exts = { Configured(global_shellext_dll) }
  end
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
  if install_folder_ours then RemoveFirewallRules(dir) end

  fsredir:Disable()
  Lua_RegVarByCSIDL("DESKTOP", 16)
  if OLD_NAME then Lua_DeleteFile("%DESKTOP%\\" .. OLD_NAME .. ".lnk") end
  Lua_DeleteFile("%DESKTOP%\\" .. tostring(global_product_name) .. ".lnk")

  local appdata = Lua_ExpandEnv("%APPDATA%")
  local taskbar = "%s\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar\\%s.lnk"
  if OLD_NAME then Lua_Exec(string.format(taskbar, appdata, OLD_NAME), "taskbarunpin") end
  Lua_Exec(string.format(taskbar, appdata, tostring(global_product_name)), "taskbarunpin")
  local quick = "%s\\Microsoft\\Internet Explorer\\Quick Launch\\%s.lnk"
  if OLD_NAME then Lua_DeleteFile(string.format(quick, appdata, OLD_NAME)) end
  Lua_DeleteFile(string.format(quick, appdata, tostring(global_product_name)))

  Lua_RegVarByCSIDL("COMMPROGRAMS", 23)
  local startmenu = "%s\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\StartMenu\\%s.lnk"
  if OLD_NAME then Lua_Exec(string.format(startmenu, appdata, OLD_NAME), "startunpin") end
  Lua_Exec(string.format(startmenu, appdata, tostring(global_product_name)), "startunpin")
  Sleep(1000)

  if OLD_NAME then DeleteFileAndDirect("%COMMPROGRAMS%\\" .. OLD_NAME, true) end
  start_menu_app_dir = "%COMMPROGRAMS%\\" .. tostring(global_product_name)
  DeleteFileAndDirect(start_menu_app_dir, true)
  Lua_DeleteFile(start_menu_app_dir)
  fsredir:Revert()

  -- The files go first: a file that can be neither deleted nor moved aside
  -- keeps the registry entry, so the uninstall can be run again. The
  -- uninstaller's own waiting program is the host's to schedule.
  local files_left = false
  if install_folder_ours then
    local own = dir .. "\\Uninstall.exe"
    local function OnDeleteError(path, code)
      Lua_Logout(tostring(path) .. string.format("  delete file failed:%d", code))
      local tmp = StagingName()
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
  elseif dir ~= nil and CheckPathExist(dir) == 1 then
    files_left = true
  end

  reg_del_list = {
    { "HKLM", global_reg_sub_key },
    { "HKCU", global_reg_sub_key },
    { "HKLM", global_uninst_sub_key },
    { "HKCU", global_reg_run_key },
  }
  if files_left then
    Lua_Logout("files of the product left in " .. tostring(dir) .. ", registry entries kept")
  else
    for _, k in ipairs(reg_del_list) do
      Lua_RegDel(k[1], k[2])
      Lua_Logout(k[1] .. "\\" .. tostring(k[2]))
    end
    -- The installer's autostart value, named by the inner name in the Run key.
    Lua_RegDel("HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Run", AUTOSTART_VALUE)
  end

  -- Removed at once when nothing was moved into it, else at the next reboot.
  if staging_made then
    Lua_DelFileRecursive(staging_folder)
    if Lua_PathFileExists(staging_folder) then Lua_DeleteFileAfterReboot(staging_folder) end
  end
  if ClearUserData == true then
    Lua_DelFileRecursive("%LOCALAPPDATA%\\" .. tostring(global_product_name_inner))
  end
  Lua_DelFileRecursive("%TEMP%\\" .. tostring(global_product_name_inner))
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
