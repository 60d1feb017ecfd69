# The demo product's programs and DLLs, and reproducible installers.
set(PRODUCT_DIR ${ZIN_TESTS_DIR}/product)
zin_test_helper(prodcheck ${ZIN_TESTS_DIR}/helpers/prodcheck.cpp)
target_link_libraries(prodcheck PRIVATE ole32 shell32 uuid crypt32 advapi32 version)
# The same checks as a 64-bit program, for the 64-bit shell extensions.
add_custom_command(OUTPUT ${ZIN_TEST_BIN}/prodcheck64.exe
  COMMAND ${ZIN_CXX64} -O2 -static -s -municode -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0601
          -I${PROJECT_SOURCE_DIR}/utility/base ${ZIN_TESTS_DIR}/helpers/prodcheck.cpp -lole32 -lshell32 -luuid -lcrypt32 -ladvapi32 -lversion
          -o ${ZIN_TEST_BIN}/prodcheck64.exe
  DEPENDS ${ZIN_TESTS_DIR}/helpers/prodcheck.cpp ${PROJECT_SOURCE_DIR}/utility/base/win32util.h
  COMMENT "64-bit prodcheck64.exe")
add_custom_target(prodcheck64 ALL DEPENDS ${ZIN_TEST_BIN}/prodcheck64.exe)

zin_add_e2e_test(product_service ${PRODUCT_DIR}/service.sh TIMEOUT 180 RESOURCE_LOCK "zelvo;services")
zin_add_e2e_test(product_main ${PRODUCT_DIR}/mainprog.sh TIMEOUT 120 RESOURCE_LOCK zelvo)
zin_add_e2e_test(product_main_tray ${PRODUCT_DIR}/mainprog.sh ARGS tray PREFIX x11 TIMEOUT 60)
# regsvr32 runs: shell_registration counts regsvr32 processes under "testcom".
zin_add_e2e_test(product_shellext ${PRODUCT_DIR}/shellext.sh TIMEOUT 180 RESOURCE_LOCK "zelvo;hklm;testcom")
zin_add_e2e_test(product_funchelper ${PRODUCT_DIR}/funchelper.sh TIMEOUT 120)

# Reproducible output: the demo installer once more from the same inputs as
# zelvo_setup (scripts/CMakeLists.txt), under another name and folder; the test
# compares the two and rebuilds this one from scratch.
if(TARGET zelvo_setup)
  zin_add_installer(repro_setup CONFIG ${ZIN_GLOBAL_VAR}
    INSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/instscript.lua UNINSTALL_SCRIPT ${ZIN_SCRIPTS_DIR}/uninstscript.lua
    PAYLOAD_DIR ${ZELVO_PAYLOAD} PAYLOAD_STAMP ${ZELVO_PAYLOAD_STAMP} SKIN_ZIP ${ZIN_SKIN_ZIP} ICON ${ZIN_SKIN_ICON}
    OUTPUT_DIR ${ZIN_TEST_BIN}/product DEPENDS zelvo_payload skin_package STAT_LIB_SHA256 "$<TARGET_FILE:qmstat>")
  zin_add_e2e_test(product_reproducible ${PRODUCT_DIR}/repro.sh TIMEOUT 180 RESOURCE_LOCK build_tree)
endif()
zin_add_e2e_test(product_packagecli ${PRODUCT_DIR}/packagecli.sh TIMEOUT 30)
# The resource-section writer on the build's programs.
zin_add_e2e_test(product_resources ${PRODUCT_DIR}/resources.sh TIMEOUT 120)
