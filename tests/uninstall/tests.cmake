# The product's uninstall chunk and its uninstaller.
if(TARGET zelvo_setup)
  zin_add_lua_test(uninstall_script ${ZIN_TESTS_DIR}/uninstall/uninstscript.lua RESOURCE_LOCK hklm TIMEOUT 60)
endif()
zin_add_demo_test(uninstall_leftovers ${ZIN_TESTS_DIR}/uninstall/leftovers.sh TIMEOUT 240 LOCKS pending_renames)
zin_add_demo_test(uninstall_feedback ${ZIN_TESTS_DIR}/uninstall/feedback.sh TIMEOUT 240 LOCKS pending_renames)
if(TARGET zelvo_setup)
  zin_add_e2e_test(uninstall_safety ${ZIN_TESTS_DIR}/uninstall/safety.sh TIMEOUT 240
                   RESOURCE_LOCK "zelvo;services;hklm;drive_letters;pending_renames")
endif()
zin_add_demo_test(uninstall_byrecord ${ZIN_TESTS_DIR}/uninstall/byrecord.sh TIMEOUT 400 LOCKS pending_renames)
zin_add_demo_test(uninstall_recorded ${ZIN_TESTS_DIR}/uninstall/recorded.sh TIMEOUT 400 LOCKS pending_renames)
zin_add_demo_test(uninstall_otherdrive ${ZIN_TESTS_DIR}/uninstall/otherdrive.sh TIMEOUT 300 LOCKS drive_letters pending_renames)
zin_add_e2e_test(uninstall_skinpart ${ZIN_TESTS_DIR}/uninstall/skinpart.sh TIMEOUT 60)
