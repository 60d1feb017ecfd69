# Lua_HttpPost against local servers; the imports of programs that link libcurl.
configure_file(${ZIN_TESTS_DIR}/http/http_post.lua ${ZIN_TEST_BIN}/lua/http_post.lua COPYONLY)
foreach(mode main hang tls)
  zin_add_e2e_test(http_${mode} ${ZIN_TESTS_DIR}/http/http.sh ARGS ${mode} TIMEOUT 90)
endforeach()
zin_add_e2e_test(http_imports ${ZIN_TESTS_DIR}/http/imports.sh)
