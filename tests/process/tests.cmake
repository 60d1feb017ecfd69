# Processes and services: starting, finding and ending processes, image paths,
# privileges, service control.
set(PROCESS_DIR ${ZIN_TESTS_DIR}/process)
zin_test_helper(dummysvc ${ZIN_TESTS_DIR}/helpers/dummysvc.cpp)

zin_add_lua_test(process_kill ${PROCESS_DIR}/kill.lua TIMEOUT 90)
zin_add_lua_test(process_undo ${PROCESS_DIR}/undo.lua TIMEOUT 60)
zin_add_e2e_test(process_exec ${PROCESS_DIR}/exec.sh TIMEOUT 90 RESOURCE_LOCK hklm)
zin_add_e2e_test(process_imagepath ${PROCESS_DIR}/imagepath.sh TIMEOUT 60)
zin_add_e2e_test(process_scm ${PROCESS_DIR}/scm.sh TIMEOUT 120 RESOURCE_LOCK services)
# Unit tests of the process group that register a service of their own.
foreach(t ProcessService.BoundedPollGivesFalse)
  if(TEST ${t})
    set_tests_properties(${t} PROPERTIES RESOURCE_LOCK services TIMEOUT 60)
  endif()
endforeach()
