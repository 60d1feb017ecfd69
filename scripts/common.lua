-- Helpers of both the install and the uninstall script. The build compiles
-- this file into each of their chunks, before the script itself; what it
-- defines is global (Sleep, paht_remove_filename, DeleteFileAndDirect, fsredir)
-- or in the table common.

common = {}

-- A piece of the product is named by its configuration; a piece the product
-- does not have is an unset (or empty) value.
function common.Configured(value)
  if type(value) == "string" and value ~= "" then return value end
  return nil
end

-- The numbers of a version text ("2.0.0.16"), in order.
function common.VersionNumbers(text)
  local v = {}
  for d in string.gmatch(tostring(text), "(%d+)|*") do v[#v + 1] = tonumber(d) end
  return v
end

-- System programs are named by their full path, never found through the search order.
function common.SystemProgram(name)
  return Lua_ExpandEnv("%SystemRoot%\\System32\\" .. name)
end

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

function Sleep(ms)
  local f = GLibTab["kernel32"]:Get("Sleep")
  if f then f(ms) end
end

-- The folder part of a drive path, else its drive root.
function paht_remove_filename(path)
  local folder = string.match(path, "^(%a:\\.+)\\[^\\]*$")
  if folder then return folder end
  return string.sub(path, 1, 3)
end

-- A file or a folder with everything in it (the flag passes a callback the
-- host does not read).
function DeleteFileAndDirect(path, flag)
  if path == nil then return end
  if flag then
    Lua_DelFileRecursive(path, function() end)
  else
    Lua_DelFileRecursive(path)
  end
end

-- The shell extensions of this kind of system, paths below the install
-- folder (unset ones nil): the 64-bit pair, or the 32-bit one.
function common.ShellExtensions(cfg)
  if Lua_IsWow64() then return { cfg.shellext_x64, cfg.shellext_menu_x64 } end
  return { cfg.shellext }
end

-- The product's former service (<inner>Svc) stopped and deleted through
-- sc.exe, neither call waited for; only for a product with a service.
function common.RemoveService(service_program, service_name)
  if not service_program then
    Lua_Logout("no service program configured, service removal skipped")
    return
  end
  local cmd = common.SystemProgram("cmd.exe")
  local sc = '"' .. common.SystemProgram("sc.exe") .. '"'
  for _, verb in ipairs({ "stop", "delete" }) do
    local params = "/C " .. sc .. " " .. verb .. " " .. service_name
    if Lua_ShellExec(cmd, params) == true then Lua_Logout(params) end
  end
end

-- Files that cannot be replaced or deleted are moved to a staging folder on
-- the install folder's drive: the temporary folder, or on another drive a
-- folder "del_reboot" beside the install folder, made only when a file needs
-- it and removed at the end (a folder of that name that was there before is
-- not ours to remove).
local staging = { folder = Lua_ExpandEnv("%TMP%"), made = false }
common.staging = staging

-- The staging folder moves beside dir when dir is on another drive.
function staging:UseDriveOf(dir)
  if string.lower(string.sub(self.folder, 1, 1)) ~= string.lower(string.sub(dir, 1, 1)) then
    self.folder = paht_remove_filename(dir) .. "\\del_reboot"
  end
end

function staging:Folder()
  if self.made or self.folder == Lua_ExpandEnv("%TMP%") or Lua_PathFileExists(self.folder) then
    return self.folder
  end
  self.made = Lua_CreateDirectory(self.folder) == true
  return self.folder
end

-- A name in the staging folder for a file moved aside; GetTempFileName makes
-- an empty file of that name, which would otherwise stay behind.
function staging:NewName(prefix)
  local tmp = Lua_GetTempFileName(self:Folder(), prefix or "zin")
  if not tmp then return nil end
  Lua_DeleteFile(tmp)
  local unique = Lua_PathYetAnotherMakeUniqueName(tmp)
  if unique == nil or unique == "" then return nil end
  return unique
end

-- Removed at once when nothing was moved into it, else at the next reboot.
function staging:Remove()
  if not self.made then return end
  Lua_DelFileRecursive(self.folder)
  if Lua_PathFileExists(self.folder) then Lua_DeleteFileAfterReboot(self.folder) end
end
