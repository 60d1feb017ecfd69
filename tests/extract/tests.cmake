# Archive extraction: fixture archives made by 7zz at build time.
set(EXTRACT_DIR ${ZIN_TESTS_DIR}/extract)
set(EXTRACT_OUT ${ZIN_TEST_BIN}/extract)
set(EXTRACT_ARCHIVES basic big full lock multi one dmgblock empty damaged evil_0 m_lzma m_bcj2 m_ppmd
    bslash)
set(extract_outputs "")
foreach(a ${EXTRACT_ARCHIVES})
  list(APPEND extract_outputs ${EXTRACT_OUT}/${a}.7z)
endforeach()
add_custom_command(OUTPUT ${extract_outputs} ${EXTRACT_OUT}/evil.txt
  COMMAND ${Python3_EXECUTABLE} ${EXTRACT_DIR}/mkfixtures.py ${EXTRACT_OUT} $<TARGET_FILE:dummy>
  DEPENDS ${EXTRACT_DIR}/mkfixtures.py dummy
  COMMENT "extraction test archives")
add_custom_target(extract_fixtures ALL DEPENDS ${extract_outputs})

foreach(t basic methods lock records)
  zin_add_lua_test(extract_${t} ${EXTRACT_DIR}/extract_${t}.lua LABELS extract TIMEOUT 120)
endforeach()

# Benchmark host (tools/bench/extract_bench.py): Lua_UnCompress7z in resource mode.
add_executable(x7bench ${PROJECT_SOURCE_DIR}/tools/bench/x7bench.cpp)
# Sections page-aligned in the file, as the installer's: the payload resource
# is then mapped, not read in whole, when the program starts.
target_link_options(x7bench PRIVATE -municode -s -Wl,--file-alignment,0x1000)
target_link_libraries(x7bench PRIVATE zinengine psapi)
set_target_properties(x7bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# Links, a full drive (mounts a tmpfs: root), a held file, a folder in the way,
# files there as links or second names.
configure_file(${EXTRACT_DIR}/extract_child.lua ${ZIN_TEST_BIN}/lua/extract_child.lua COPYONLY)
zin_add_e2e_test(extract_faults ${EXTRACT_DIR}/faults.sh LABELS extract RESOURCE_LOCK drive_letters
                 TIMEOUT 180)

# Worker threads against the calling thread alone, over a table of archives.
configure_file(${EXTRACT_DIR}/extract_probe.lua ${ZIN_TEST_BIN}/lua/extract_probe.lua COPYONLY)
zin_add_e2e_test(extract_parallel ${EXTRACT_DIR}/parallel.sh LABELS extract TIMEOUT 240)
