# Deployment tools: the winget manifest written for an installer (checked
# against the published schema and the installer itself) and installs,
# upgrades and removals driven from that manifest alone.
set(DEPLOY_DIR ${ZIN_TESTS_DIR}/deploy)

# A Lua interpreter for the build machine, to run tools/pkgconfig.lua as packaging does.
set(ZIN_HOST_LUA "${CMAKE_BINARY_DIR}/host/lua52")
set(_lua_host_sources "")
foreach(f ${LUA_CORE} lua)
  list(APPEND _lua_host_sources "${LUA_DIR}/src/${f}.c")
endforeach()
add_custom_command(OUTPUT "${ZIN_HOST_LUA}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/host"
  COMMAND gcc -O2 -w -DLUA_COMPAT_ALL -DLUA_USE_POSIX -I${CMAKE_BINARY_DIR}/gen/lua -I${LUA_DIR}/src
          ${_lua_host_sources} -lm -o "${ZIN_HOST_LUA}"
  DEPENDS ${_lua_host_sources}
  COMMENT "host lua")
add_custom_target(host_lua ALL DEPENDS "${ZIN_HOST_LUA}")

# The manifest writer's refusals and its output for the demo installer.
zin_add_e2e_test(deploy_manifest ${DEPLOY_DIR}/manifest.sh TIMEOUT 120)
# The demo driven as a deployment tool drives it (a small drive of its own for the full disk).
zin_add_demo_test(deploy_drive ${DEPLOY_DIR}/drive.sh TIMEOUT 900 LOCKS drive_letters pending_renames)
# "/?" without a console: the box, in a prefix configured like a user's machine.
zin_add_demo_test(deploy_help ${DEPLOY_DIR}/help.sh TIMEOUT 180 PREFIX stock)
# Packaging writes the manifest (the publisher tests' package build folder).
zin_add_e2e_test(deploy_package ${DEPLOY_DIR}/package.sh TIMEOUT 300 RESOURCE_LOCK package_build)
# Runs a command with the Administrators group deny-only (a user without rights).
zin_test_helper(runlimited ${DEPLOY_DIR}/runlimited.cpp)
# Tells a program's windows that the session ends (log-off).
zin_test_helper(endsession ${DEPLOY_DIR}/endsession.cpp)
# An install without administrator rights ends before it writes: code 5 when
# unattended, a box when windowed (a prefix configured like a user's machine).
zin_add_demo_test(deploy_rights ${DEPLOY_DIR}/rights.sh TIMEOUT 600 PREFIX stock)
# N+1 of the upgrade tests with thousands of small files more: an unpack long
# enough for a deployment tool's close request to land in it.
if(TARGET zelvo_setup)
  set(_bulk_dir ${ZIN_TEST_BIN}/install/bulk_next)
  add_custom_command(OUTPUT ${_bulk_dir}.stamp
    COMMAND ${Python3_EXECUTABLE} ${DEPLOY_DIR}/bulkpayload.py ${_bulk_dir}
            --from ${ZIN_TEST_BIN}/install/upgrade_next --files 3000 --stamp ${_bulk_dir}.stamp
    DEPENDS ${DEPLOY_DIR}/bulkpayload.py ${ZIN_TEST_BIN}/install/upgrade_next.stamp
    COMMENT "test payload bulk_next" VERBATIM)
  # The version is given: install/tests.cmake writes that configuration after
  # this group is read, so a first configure finds no file to read it from.
  zin_add_installer(fx_bulk_next CONFIG ${CMAKE_BINARY_DIR}/gen/tests/upgrade_next.lua VERSION 2.0.1.0
    INSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/instscript.lua UNINSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/uninstscript.lua
    PAYLOAD_DIR ${_bulk_dir} PAYLOAD_STAMP ${_bulk_dir}.stamp SKIN_ZIP ${ZIN_SKIN_ZIP} ICON ${ZIN_SKIN_ICON}
    OUTPUT_DIR ${ZIN_TEST_BIN}/install OUTPUT_NAME ZelvoBulkSetup STAT_LIB_SHA256 "$<TARGET_FILE:qmstat>")
  # An unattended upgrade closed from outside while it unpacks rolls back and ends with 1602.
  zin_add_demo_test(deploy_cancel ${DEPLOY_DIR}/cancel.sh TIMEOUT 900 LOCKS pending_renames)
endif()
