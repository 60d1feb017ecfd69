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
set(_hash "STATLIBSHA256 RCDATA \"${statdouble_hash}\"\n")
foreach(v stathost stathost_nover stathost_nohash)
  set(body "#include <windows.h>\n")
  if(NOT v STREQUAL "stathost_nohash")
    string(APPEND body "${_hash}")
  endif()
  if(NOT v STREQUAL "stathost_nover")
    string(APPEND body "${_ver}")
  endif()
  set(rc ${CMAKE_BINARY_DIR}/gen/${v}/${v}.rc)
  file(WRITE ${rc}.in "${body}")
  configure_file(${rc}.in ${rc} COPYONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${statdouble_hash}")
  zin_test_helper(${v} ${ZIN_TESTS_DIR}/helpers/stathost.cpp ${rc})
  target_link_libraries(${v} PRIVATE vybase)
  add_dependencies(${v} statdouble)
endforeach()
zin_test_helper(qmstatdrv ${ZIN_TESTS_DIR}/helpers/qmstatdrv.cpp)

zin_add_e2e_test(stats_module ${STATS_DIR}/module.sh TIMEOUT 240)
zin_add_e2e_test(stats_qmstat ${STATS_DIR}/qmstat.sh TIMEOUT 240)
