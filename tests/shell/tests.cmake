# Shortcuts, COM registration and resources.
zin_test_helper(lnkread helpers/lnkread.cpp)
zin_test_helper(proccount helpers/proccount.cpp)
add_library(testdep SHARED ${ZIN_TESTS_DIR}/helpers/testdep.cpp)
set_target_properties(testdep PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${ZIN_TEST_BIN})
foreach(v testcom testcom_regonly testcom_dep)
  add_library(${v} SHARED ${ZIN_TESTS_DIR}/helpers/testcom.cpp)
  set_target_properties(${v} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${ZIN_TEST_BIN})
  target_link_options(${v} PRIVATE -Wl,--kill-at)
endforeach()
target_compile_definitions(testcom_regonly PRIVATE TESTCOM_REGISTER_ONLY)
target_compile_definitions(testcom_dep PRIVATE TESTCOM_USES_DEP)
target_link_libraries(testcom_dep PRIVATE testdep)
configure_file(${ZIN_TESTS_DIR}/fixtures/res_numeric.txt ${ZIN_TEST_BIN}/shell/res_numeric.txt COPYONLY)

zin_add_lua_test(shell_shortcuts ${CMAKE_CURRENT_LIST_DIR}/shortcuts.lua TIMEOUT 60)
zin_add_lua_test(shell_resources ${CMAKE_CURRENT_LIST_DIR}/resources.lua TIMEOUT 60)
# Both register the test server under the same key.
zin_add_lua_test(shell_registration ${CMAKE_CURRENT_LIST_DIR}/registration.lua
                 RESOURCE_LOCK testcom TIMEOUT 120)
configure_file(${CMAKE_CURRENT_LIST_DIR}/records.lua ${ZIN_TEST_BIN}/lua/regshell_records.lua COPYONLY)
zin_add_e2e_test(regshell_records ${CMAKE_CURRENT_LIST_DIR}/records.sh TIMEOUT 120)
