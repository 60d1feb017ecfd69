-- A product with nothing but a main program and data files: no second
-- program, service, shell extensions, helper library or statistics library.
global_install_basepath = "ZinMini"
global_union_id = 26301
global_app_id = 901
global_version = "1.2.3.4"
global_product_name = "迷你 测试"
global_product_name_inner = "ZinMini"
global_company_name = "迷你 工作室"
global_main_app_name = "Mini.exe"
global_main_app_name_inner = "Mini.exe"
global_licence_url = "https://mini.example/licence.html"
global_need_disk_space = 2048000
global_main_wnd_cls = "ZinMiniWindow"
global_uninst_sub_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZinMini"
global_reg_sub_key = "SOFTWARE\\ZinMini"
global_reg_run_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\ZinMini"
global_enable_ss_install = true
