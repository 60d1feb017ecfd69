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
# An install without administrator rights ends before it writes: code 5 when
# unattended, a box when windowed (a prefix configured like a user's machine).
zin_add_demo_test(deploy_rights ${DEPLOY_DIR}/rights.sh TIMEOUT 600 PREFIX stock)
