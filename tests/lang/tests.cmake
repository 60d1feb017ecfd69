# Language tables: the scripts' T(), packaging's checks, the language a run speaks.
set(LANG_TEST_DIR ${ZIN_TESTS_DIR}/lang)
zin_add_lua_test(lang_script_texts ${LANG_TEST_DIR}/texts.lua TIMEOUT 30)
