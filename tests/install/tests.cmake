# The demo product installed end to end.
zin_add_demo_test(install_silent ${ZIN_TESTS_DIR}/install/silent.sh TIMEOUT 240)
zin_add_demo_test(install_uninstall ${ZIN_TESTS_DIR}/install/uninstall.sh TIMEOUT 300 PREFIX x11)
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
  zin_add_e2e_test(install_damaged ${ZIN_TESTS_DIR}/install/damaged.sh TIMEOUT 400 RESOURCE_LOCK "installer_mutex;zelvo;services;hklm;drive_letters")
  zin_add_demo_test(install_staging ${ZIN_TESTS_DIR}/install/staging.sh TIMEOUT 240 LOCKS drive_letters pending_renames)
endif()
zin_add_demo_test(install_windowed ${ZIN_TESTS_DIR}/install/windowed.sh TIMEOUT 300)

# Installers made from variants of the payload (tests/install/mkvariant.py).
# zin_test_payload(<name> <stamp deps> <mkvariant arguments>...): folder and stamp
# in ${ZIN_TEST_BIN}/install/<name>, as _payload_dir and _payload_stamp.
function(zin_test_payload name deps)
  set(dir ${ZIN_TEST_BIN}/install/${name})
  add_custom_command(OUTPUT ${dir}.stamp
    COMMAND ${Python3_EXECUTABLE} ${ZIN_TESTS_DIR}/install/mkvariant.py ${dir} ${ARGN} --stamp ${dir}.stamp
    DEPENDS ${ZIN_TESTS_DIR}/install/mkvariant.py ${deps}
    COMMENT "test payload ${name}" VERBATIM)
  set(_payload_dir ${dir} PARENT_SCOPE)
  set(_payload_stamp ${dir}.stamp PARENT_SCOPE)
endfunction()

# A product of its own with just a main program and data files.
if(TARGET zelvo_uninstaller)
  zin_test_payload(mini_payload "dummy;zelvo_uninstaller"
    --copy Mini.exe=$<TARGET_FILE:dummy> --copy Uninstall.exe=$<TARGET_FILE:zelvo_uninstaller>
    --text "data/说明.txt=迷你 测试的数据" --text data/empty.txt= --text data/a/b/deep.bin=deep)
  zin_add_installer(fx_mini CONFIG ${ZIN_TESTS_DIR}/install/mini_config.lua
    INSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/instscript.lua UNINSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/uninstscript.lua
    PAYLOAD_DIR ${_payload_dir} PAYLOAD_STAMP ${_payload_stamp} OUTPUT_DIR ${ZIN_TEST_BIN}/install
    OUTPUT_NAME MiniSetup)
  zin_add_e2e_test(install_minimal ${ZIN_TESTS_DIR}/install/minimal.sh TIMEOUT 240
                   RESOURCE_LOCK "installer_mutex;hklm;pending_renames")
endif()

# Upgrades: version N (the demo's payload and a file that N+1 drops), then N+1
# (main program changed, a file added, that file dropped), built from the
# demo's configuration with only the version changed.
if(TARGET zelvo_setup)
  set(_skin_opt SKIN_ZIP ${ZIN_SKIN_ZIP} ICON ${ZIN_SKIN_ICON})
  zin_test_payload(upgrade_n "${ZELVO_PAYLOAD_STAMP};zelvo_payload" --from ${ZELVO_PAYLOAD}
    --text data/dropped.txt=only-in-N)
  zin_add_installer(fx_upgrade_n CONFIG ${ZIN_GLOBAL_VAR}
    INSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/instscript.lua UNINSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/uninstscript.lua
    PAYLOAD_DIR ${_payload_dir} PAYLOAD_STAMP ${_payload_stamp} ${_skin_opt}
    OUTPUT_DIR ${ZIN_TEST_BIN}/install OUTPUT_NAME ZelvoSetupN STAT_LIB_SHA256 "$<TARGET_FILE:qmstat>")
  zin_test_payload(upgrade_next "${ZELVO_PAYLOAD_STAMP};zelvo_payload" --from ${ZELVO_PAYLOAD}
    --append Zelvo.exe=zelvo-next-build --text data/added.txt=only-in-N+1)
  file(READ ${ZIN_GLOBAL_VAR} _cfg)
  string(REGEX REPLACE "global_version = \"[0-9.]*\"" "global_version = \"2.0.1.0\"" _cfg "${_cfg}")
  file(WRITE ${CMAKE_BINARY_DIR}/gen/tests/upgrade_next.lua.in "${_cfg}")
  configure_file(${CMAKE_BINARY_DIR}/gen/tests/upgrade_next.lua.in ${CMAKE_BINARY_DIR}/gen/tests/upgrade_next.lua COPYONLY)
  zin_add_installer(fx_upgrade_next CONFIG ${CMAKE_BINARY_DIR}/gen/tests/upgrade_next.lua
    INSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/instscript.lua UNINSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/uninstscript.lua
    PAYLOAD_DIR ${_payload_dir} PAYLOAD_STAMP ${_payload_stamp} ${_skin_opt}
    OUTPUT_DIR ${ZIN_TEST_BIN}/install OUTPUT_NAME ZelvoSetupNext STAT_LIB_SHA256 "$<TARGET_FILE:qmstat>")
  zin_add_demo_test(install_upgrade ${ZIN_TESTS_DIR}/install/upgrade.sh TIMEOUT 900 LOCKS pending_renames)
  zin_add_demo_test(install_upgrade_windowed ${ZIN_TESTS_DIR}/install/upgrade_windowed.sh TIMEOUT 400 LOCKS pending_renames)
  # Upgrades and fresh installs killed or failing in the middle, and the next run.
  zin_add_demo_test(install_killed ${ZIN_TESTS_DIR}/install/killed.sh TIMEOUT 900 LOCKS pending_renames)
endif()
zin_add_demo_test(install_paths ${ZIN_TESTS_DIR}/install/paths.sh TIMEOUT 900 LOCKS drive_letters)
zin_add_demo_test(install_parallel ${ZIN_TESTS_DIR}/install/parallel.sh TIMEOUT 300 LOCKS pending_renames)
# The demo with a space need far below its size: the free-space checks pass on
# a small drive and the unpack itself runs out of room.
if(TARGET zelvo_setup)
  file(READ ${ZIN_GLOBAL_VAR} _cfg)
  string(REGEX REPLACE "global_need_disk_space = [0-9]*" "global_need_disk_space = 1024" _cfg "${_cfg}")
  file(WRITE ${CMAKE_BINARY_DIR}/gen/tests/small_need.lua.in "${_cfg}")
  configure_file(${CMAKE_BINARY_DIR}/gen/tests/small_need.lua.in ${CMAKE_BINARY_DIR}/gen/tests/small_need.lua COPYONLY)
  zin_add_installer(fx_small_need CONFIG ${CMAKE_BINARY_DIR}/gen/tests/small_need.lua
    INSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/instscript.lua UNINSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/uninstscript.lua
    PAYLOAD_DIR ${ZELVO_PAYLOAD} PAYLOAD_STAMP ${ZELVO_PAYLOAD_STAMP} DEPENDS zelvo_payload
    OUTPUT_DIR ${ZIN_TEST_BIN}/install OUTPUT_NAME SmallNeedSetup)
  zin_add_e2e_test(install_fulldrive ${ZIN_TESTS_DIR}/install/fulldrive.sh TIMEOUT 180
                   RESOURCE_LOCK "installer_mutex;zelvo;services;hklm;drive_letters")
endif()

# The install record as the scripts read it.
zin_add_lua_test(install_record ${ZIN_TESTS_DIR}/install/record_read.lua)
