# Script buffers and strings, and the native-call bridge.
add_library(testnative SHARED ${ZIN_TESTS_DIR}/helpers/testnative.cpp)
set_target_properties(testnative PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${ZIN_TEST_BIN})
target_link_options(testnative PRIVATE -static -Wl,--kill-at)
add_dependencies(luahost testnative)

zin_add_lua_test(bridge_buffers ${ZIN_TESTS_DIR}/bridge/buffers.lua TIMEOUT 60)
zin_add_lua_test(bridge_strings ${ZIN_TESTS_DIR}/bridge/strings.lua TIMEOUT 60)
zin_add_lua_test(bridge_native ${ZIN_TESTS_DIR}/bridge/native.lua TIMEOUT 60)
zin_add_e2e_test(bridge_get_records ${ZIN_TESTS_DIR}/bridge/get_records.sh TIMEOUT 60)
