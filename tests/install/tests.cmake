# The demo product installed end to end.
if(TARGET zelvo_setup)
  zin_add_e2e_test(install_silent ${ZIN_TESTS_DIR}/install/silent.sh TIMEOUT 240
                   RESOURCE_LOCK "installer_mutex;zelvo;services;hklm;statports")
endif()
if(TARGET zelvo_setup)
  zin_add_e2e_test(install_uninstall ${ZIN_TESTS_DIR}/install/uninstall.sh TIMEOUT 300
                   RESOURCE_LOCK "installer_mutex;zelvo;services;hklm;statports")
endif()
zin_add_e2e_test(install_switches ${ZIN_TESTS_DIR}/install/switches.sh TIMEOUT 180 RESOURCE_LOCK "installer_mutex;zelvo;hklm")
# A payload resource with damaged data (CRC error).
set(_good7z ${CMAKE_BINARY_DIR}/payload/zelvo_setup.7z)
set(_bad7z ${CMAKE_BINARY_DIR}/payload/fx_damaged_src.7z)
add_custom_command(OUTPUT ${_bad7z}
  COMMAND ${Python3_EXECUTABLE} ${ZIN_TESTS_DIR}/install/damage.py ${_good7z} ${_bad7z}
  DEPENDS ${_good7z} ${ZIN_TESTS_DIR}/install/damage.py)
if(TARGET zelvo_setup)
  zin_add_installer(fx_damaged CONFIG ${ZIN_GLOBAL_VAR} INSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/instscript.lua
    UNINSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/uninstscript.lua PAYLOAD_7Z ${_bad7z} OUTPUT_DIR ${ZIN_TEST_BIN}/install)
  zin_add_e2e_test(install_damaged ${ZIN_TESTS_DIR}/install/damaged.sh TIMEOUT 120 RESOURCE_LOCK "installer_mutex;zelvo;hklm")
  zin_add_e2e_test(install_staging ${ZIN_TESTS_DIR}/install/staging.sh TIMEOUT 240
                   RESOURCE_LOCK "installer_mutex;zelvo;services;hklm;statports;drive_letters;pending_renames")
endif()
if(TARGET zelvo_setup)
  zin_add_e2e_test(install_windowed ${ZIN_TESTS_DIR}/install/windowed.sh TIMEOUT 300
                   RESOURCE_LOCK "installer_mutex;zelvo;services;hklm;statports")
endif()
