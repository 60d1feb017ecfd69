-- Install script of the unpack-only benchmark build: the payload into the
-- install folder and nothing else (no registry, shortcuts, service or report).
-- The folder is made before the install event, as the product's script does,
-- so the payload is written inside the install transaction (journal, record).
function ZINSE_BeforeInit()
  global_install_path = Lua_ExpandEnv("%ProgramFiles(x86)%\\") .. tostring(global_install_basepath)
end

function ZINSE_BeforeInstall()
  global_install_path = InstallPath or global_install_path
  Lua_CreateDirectory(global_install_path)
end

function ZINSE_OnInstall()
  if Lua_UnCompress7z("App.7z", global_install_path) ~= true then os.exit(3) end
end
