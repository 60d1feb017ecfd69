# Worker pool, statistics module and the statistics library.
set(STATS_DIR ${ZIN_TESTS_DIR}/stats)

# The recording stand-in library and the module's test hosts, each carrying the
# recorded SHA-256 of the stand-in like an installer carries its library's.
add_library(statdouble SHARED ${ZIN_TESTS_DIR}/helpers/statdouble.cpp)
set_target_properties(statdouble PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${ZIN_TEST_BIN})
target_link_options(statdouble PRIVATE -Wl,--kill-at)
target_link_libraries(statdouble PRIVATE ole32)
zin_sha256_record(statdouble_hash statdouble "$<TARGET_FILE:statdouble>")

set(_ver "1 VERSIONINFO\nFILEVERSION 9,8,7,6\nPRODUCTVERSION 2,0,0,16\nFILEOS VOS_NT_WINDOWS32\nFILETYPE VFT_APP\n{\n BLOCK \"StringFileInfo\" { BLOCK \"080404b0\" { VALUE \"ProductVersion\", \"2.0.0.16\" } }\n BLOCK \"VarFileInfo\" { VALUE \"Translation\", 0x804, 1200 }\n}\n")
zin_sha256_record(qmstat_hash qmstat_for_tests "$<TARGET_FILE:qmstat>")
# <host> <recorded library hash file | -> <with version resource>
set(_hosts stathost "${statdouble_hash}" 1  stathost_nover "${statdouble_hash}" 0
           stathost_nohash - 1  stathost_qm "${qmstat_hash}" 1)
while(_hosts)
  list(POP_FRONT _hosts v hash with_ver)
  set(body "#include <windows.h>\n")
  if(NOT hash STREQUAL "-")
    string(APPEND body "STATLIBSHA256 RCDATA \"${hash}\"\n")
  endif()
  if(with_ver)
    string(APPEND body "${_ver}")
  endif()
  set(rc ${CMAKE_BINARY_DIR}/gen/${v}/${v}.rc)
  file(WRITE ${rc}.in "${body}")
  configure_file(${rc}.in ${rc} COPYONLY)
  if(NOT hash STREQUAL "-")
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${hash}")
  endif()
  zin_test_helper(${v} ${ZIN_TESTS_DIR}/helpers/stathost.cpp ${rc})
  target_link_libraries(${v} PRIVATE vybase)
  add_dependencies(${v} statdouble qmstat)
endwhile()
zin_test_helper(qmstatdrv ${ZIN_TESTS_DIR}/helpers/qmstatdrv.cpp)

zin_add_e2e_test(stats_module ${STATS_DIR}/module.sh TIMEOUT 240)
zin_add_e2e_test(stats_qmstat ${STATS_DIR}/qmstat.sh TIMEOUT 240)
# The module with the product's library: reports reach the dispatch port 8700.
zin_add_e2e_test(stats_module_qmstat ${STATS_DIR}/module_qmstat.sh TIMEOUT 120 RESOURCE_LOCK udp_8700)

# The packaging step records the library hash: from a built file and as text.
set(STATS_OUT ${ZIN_TEST_BIN}/stats)
zin_add_installer(fx_stathash_file CONFIG ${STATS_DIR}/fx_config.lua OUTPUT_DIR ${STATS_OUT}
                  STAT_LIB_SHA256 "$<TARGET_FILE:statdouble>" DEPENDS statdouble)
zin_add_installer(fx_stathash_text CONFIG ${STATS_DIR}/fx_config.lua OUTPUT_DIR ${STATS_OUT}
                  STAT_LIB_SHA256 "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD")
zin_add_e2e_test(stats_package ${STATS_DIR}/package.sh TIMEOUT 60)
