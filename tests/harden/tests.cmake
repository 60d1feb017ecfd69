# Bad input everywhere, under Wine: host API argument fuzzing, long path and
# text arguments, damaged payloads, skins and script chunks. The end-to-end
# parts run in a throwaway prefix of their own (build/wine/harden).
set(HARDEN_DIR ${ZIN_TESTS_DIR}/harden)
zin_test_helper(boxanswer ${HARDEN_DIR}/boxanswer.cpp)
set_target_properties(boxanswer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZIN_TEST_BIN}/harden)
add_library(zinnop SHARED ${HARDEN_DIR}/nopdll.cpp)
set_target_properties(zinnop PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${ZIN_TEST_BIN}/harden)
target_link_options(zinnop PRIVATE -Wl,--kill-at -static)

zin_add_e2e_test(harden_fuzz ${HARDEN_DIR}/fuzz.sh ARGS 1 400 2 400 TIMEOUT 300
                 RESOURCE_LOCK harden_prefix)
zin_add_lua_test(harden_longpaths ${HARDEN_DIR}/longpaths.lua TIMEOUT 180)
if(TARGET zelvo_setup)
  zin_add_e2e_test(harden_corrupt_payload ${HARDEN_DIR}/corrupt.sh ARGS 1 3 TIMEOUT 300
                   RESOURCE_LOCK "harden_prefix;statports")
endif()

# Damaged skin packages made from the real one; each becomes a windowed fixture.
set(HARDEN_SKINS trunc inflate_layout inflate_image bad_xml bad_image bad_svg huge_svg huge_png
                 huge_layout huge_entry)
set(_skin_dir ${CMAKE_BINARY_DIR}/gen/harden/skins)
set(_skin_zips "")
foreach(v ${HARDEN_SKINS})
  list(APPEND _skin_zips ${_skin_dir}/${v}.zip)
endforeach()
add_custom_command(OUTPUT ${_skin_zips}
  COMMAND ${Python3_EXECUTABLE} ${HARDEN_DIR}/mkskins.py ${ZIN_SKIN_ZIP} ${_skin_dir}
  DEPENDS skin_package ${ZIN_SKIN_ZIP} ${HARDEN_DIR}/mkskins.py)
add_custom_target(harden_skins DEPENDS ${_skin_zips})
foreach(v ${HARDEN_SKINS})
  zin_add_installer(fx_skin_${v} CONFIG ${ZIN_TESTS_DIR}/window/fx_wconfig.lua
    INSTALL_SCRIPT ${ZIN_TESTS_DIR}/window/fx_window.lua PAYLOAD_DIR ${ZIN_TESTS_DIR}/spine/payload
    SKIN_ZIP ${_skin_dir}/${v}.zip OUTPUT_DIR ${ZIN_TEST_BIN}/harden DEPENDS harden_skins)
endforeach()
# Own prefix: the installer mutex there is no other test's.
zin_add_e2e_test(harden_skins ${HARDEN_DIR}/skins.sh TIMEOUT 300 RESOURCE_LOCK harden_prefix)

# Bytecode of another layout: the same Lua sources built as a 64-bit host luac.
set(_luac64 ${CMAKE_BINARY_DIR}/host/luac52_64)
add_custom_command(OUTPUT ${_luac64}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND gcc -O1 -w -DLUA_COMPAT_ALL -DLUA_USE_POSIX -I${CMAKE_BINARY_DIR}/gen/lua -I${LUA_DIR}/src
          ${LUAC_SOURCES} -lm -o ${_luac64}
  DEPENDS ${LUAC_SOURCES}
  COMMENT "host luac (64-bit layout)")
set(_chunk64 ${CMAKE_BINARY_DIR}/gen/harden/chunk64.luac)
add_custom_command(OUTPUT ${_chunk64}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gen/harden
  COMMAND ${_luac64} -o ${_chunk64} ${HARDEN_DIR}/chunk_small.lua
  DEPENDS ${_luac64} ${HARDEN_DIR}/chunk_small.lua)
add_custom_target(harden_chunk64 ALL DEPENDS ${_chunk64})
zin_add_e2e_test(harden_chunks ${HARDEN_DIR}/chunks.sh TIMEOUT 180 RESOURCE_LOCK harden_prefix)
zin_add_lua_test(harden_folders ${HARDEN_DIR}/folders.lua TIMEOUT 60)
