# Language tables: the scripts' T(), packaging's checks, the language a run speaks.
set(LANG_TEST_DIR ${ZIN_TESTS_DIR}/lang)
zin_add_lua_test(lang_script_texts ${LANG_TEST_DIR}/texts.lua TIMEOUT 30)
# A publisher's third language: refused while incomplete, carried once complete.
zin_add_e2e_test(lang_package ${LANG_TEST_DIR}/package.sh TIMEOUT 900
                 RESOURCE_LOCK "installer_mutex;hklm;services;package_build")
# Every page fits its texts in both languages at 100 to 200 %, in our prefix
# and on a user's machine (no font replacement, default locale).
zin_add_e2e_test(lang_layout ${LANG_TEST_DIR}/layout.sh TIMEOUT 300)
zin_add_e2e_test(stock_lang_layout ${LANG_TEST_DIR}/layout.sh PREFIX stock TIMEOUT 300)
# global_language = "auto": English on a user's English machine, Chinese in our prefix.
zin_add_e2e_test(stock_lang_window ${LANG_TEST_DIR}/window.sh ARGS en-US PREFIX stock TIMEOUT 180)
zin_add_e2e_test(x11_lang_window ${LANG_TEST_DIR}/window.sh ARGS zh-CN PREFIX x11 TIMEOUT 180)
# The uninstaller speaks the install's language, on a user's machine.
zin_add_e2e_test(stock_lang_uninstall ${LANG_TEST_DIR}/uninstall.sh PREFIX stock TIMEOUT 300 RESOURCE_LOCK statports)
# A product name with the reference syntax's characters reaches the window whole.
zin_add_e2e_test(lang_reference ${LANG_TEST_DIR}/reference.sh TIMEOUT 300)
