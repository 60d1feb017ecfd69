# Bad input everywhere, under Wine: host API argument fuzzing, long path and
# text arguments, damaged payloads, skins and script chunks. The end-to-end
# parts run in a throwaway prefix of their own (build/wine/harden).
set(HARDEN_DIR ${ZIN_TESTS_DIR}/harden)
zin_test_helper(boxanswer ${HARDEN_DIR}/boxanswer.cpp)
set_target_properties(boxanswer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZIN_TEST_BIN}/harden)
add_library(zinnop SHARED ${HARDEN_DIR}/nopdll.cpp)
set_target_properties(zinnop PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${ZIN_TEST_BIN}/harden)
target_link_options(zinnop PRIVATE -Wl,--kill-at -static)

zin_add_e2e_test(harden_fuzz ${HARDEN_DIR}/fuzz.sh ARGS 1 400 2 400 TIMEOUT 300
                 RESOURCE_LOCK harden_prefix)
zin_add_lua_test(harden_longpaths ${HARDEN_DIR}/longpaths.lua TIMEOUT 120)
if(TARGET zelvo_setup)
  zin_add_e2e_test(harden_corrupt_payload ${HARDEN_DIR}/corrupt.sh ARGS 1 3 TIMEOUT 300
                   RESOURCE_LOCK "harden_prefix;statports")
endif()
