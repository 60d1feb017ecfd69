# The demo product installed end to end.
if(TARGET zelvo_setup)
  zin_add_e2e_test(install_silent ${ZIN_TESTS_DIR}/install/silent.sh TIMEOUT 240
                   RESOURCE_LOCK "zelvo;services;hklm;statports")
endif()
if(TARGET zelvo_setup)
  zin_add_e2e_test(install_uninstall ${ZIN_TESTS_DIR}/install/uninstall.sh TIMEOUT 300
                   RESOURCE_LOCK "zelvo;services;hklm;statports")
endif()
zin_add_e2e_test(install_switches ${ZIN_TESTS_DIR}/install/switches.sh TIMEOUT 180 RESOURCE_LOCK "zelvo;hklm")
