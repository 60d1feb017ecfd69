# Entry point, run modes, log, lifecycle events.
set(SPINE_DIR ${ZIN_TESTS_DIR}/spine)
set(SPINE_OUT ${ZIN_TEST_BIN}/spine)
zin_add_installer(fx_events CONFIG ${SPINE_DIR}/fx_config.lua INSTALL_SCRIPT ${SPINE_DIR}/fx_events.lua
                  PAYLOAD_DIR ${SPINE_DIR}/payload OUTPUT_DIR ${SPINE_OUT})
zin_add_installer(fx_onlyinstall CONFIG ${SPINE_DIR}/fx_config.lua INSTALL_SCRIPT ${SPINE_DIR}/fx_onlyinstall.lua
                  OUTPUT_DIR ${SPINE_OUT})
# No install chunk at all: the start-up must stop after the configuration chunk.
zin_add_installer(fx_noinstall CONFIG ${SPINE_DIR}/fx_config.lua OUTPUT_DIR ${SPINE_OUT})

foreach(t silent windowed_rule instance script_error log killtools imports)
  zin_add_e2e_test(spine_${t} ${SPINE_DIR}/${t}.sh)
endforeach()
set_tests_properties(spine_instance spine_windowed_rule PROPERTIES RESOURCE_LOCK installer_mutex)
zin_add_installer(fx_unattended CONFIG ${SPINE_DIR}/fx_config.lua INSTALL_SCRIPT ${SPINE_DIR}/fx_unattended.lua
                  OUTPUT_DIR ${SPINE_OUT})
zin_add_e2e_test(spine_unattended ${SPINE_DIR}/unattended.sh TIMEOUT 300)
zin_add_e2e_test(spine_logpath ${SPINE_DIR}/logpath.sh)
