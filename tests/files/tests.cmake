# Files and folders host functions and the recursive deleters.
set(FILES_DIR ${ZIN_TESTS_DIR}/files)
zin_add_lua_test(files_ops ${FILES_DIR}/files_ops.lua LABELS files)
zin_add_lua_test(files_recursive ${FILES_DIR}/files_recursive.lua LABELS files)
zin_add_lua_test(files_callbacks ${FILES_DIR}/files_callbacks.lua LABELS files)
# Writes HKLM's pending renames.
zin_add_lua_test(files_reboot ${FILES_DIR}/files_reboot.lua LABELS files RESOURCE_LOCK pending_renames)
foreach(f held del records)
  configure_file(${FILES_DIR}/files_${f}.lua ${ZIN_TEST_BIN}/lua/files_${f}.lua COPYONLY)
endforeach()
zin_add_e2e_test(files_held ${FILES_DIR}/held.sh LABELS files TIMEOUT 180)
zin_add_e2e_test(files_links ${FILES_DIR}/links.sh LABELS files RESOURCE_LOCK drive_letters TIMEOUT 120)
zin_add_e2e_test(files_records ${FILES_DIR}/records.sh LABELS files TIMEOUT 120)
# Registers the test server under its fixed key.
configure_file(${FILES_DIR}/files_instlinks.lua ${ZIN_TEST_BIN}/lua/files_instlinks.lua COPYONLY)
zin_add_e2e_test(files_install_links ${FILES_DIR}/install_links.sh LABELS files RESOURCE_LOCK testcom TIMEOUT 120)
zin_add_demo_test(files_install_acl ${FILES_DIR}/install_acl.sh LABELS files TIMEOUT 240)
