-- Fixture configuration; switches come from the environment of the test.
global_app_id = 163
global_version = "2.0.0.16"
global_product_name = "Zelvo 测试"
global_enable_ss_install = os.getenv("ZIN_FX_ENABLE") ~= "0"
