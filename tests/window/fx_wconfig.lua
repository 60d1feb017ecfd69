-- Fixture configuration of the window tests; switches come from the environment.
global_app_id = tonumber(os.getenv("ZIN_WX_APPID") or "") or 163
global_version = "2.0.0.16"
global_product_name = "Zelvo 测试"
global_install_basepath = "Zelvo"
global_main_app_name = "Zelvo.exe"
-- The test program notes its start in the files named here (one the desktop
-- shell starts has the shell's environment, not the installer's).
global_start_parameter = "/from installer"
for opt, var in pairs({ ["--mark"] = "ZIN_DUMMY_MARK", ["--parent"] = "ZIN_DUMMY_PARENT" }) do
  if os.getenv(var) then global_start_parameter = global_start_parameter .. " " .. opt .. " " .. os.getenv(var) end
end
global_need_disk_space = os.getenv("ZIN_WX_NEED") or 1000
global_show_completewindow = os.getenv("ZIN_WX_COMPLETE") ~= "0"
global_startuseexplorer_level = os.getenv("ZIN_WX_EXPLORER") ~= "0"
global_licence_url = "about:blank"
global_enable_ss_install = false
global_language = os.getenv("ZIN_WX_LANG")
