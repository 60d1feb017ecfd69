# The product's uninstall chunk and its uninstaller.
if(TARGET zelvo_setup)
  zin_add_lua_test(uninstall_script ${ZIN_TESTS_DIR}/uninstall/uninstscript.lua RESOURCE_LOCK hklm TIMEOUT 60)
endif()
