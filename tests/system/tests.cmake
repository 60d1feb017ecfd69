# System queries, message box and shutdown.
set(SYSTEM_DIR ${ZIN_TESTS_DIR}/system)
zin_add_lua_test(system_queries ${SYSTEM_DIR}/queries.lua TIMEOUT 30)
zin_add_e2e_test(system_msgbox ${SYSTEM_DIR}/msgbox.sh TIMEOUT 90)
zin_add_e2e_test(system_argv ${SYSTEM_DIR}/argv.sh TIMEOUT 30)
# Changes the Windows version the prefix plays: a prefix of its own.
zin_add_e2e_test(system_winver ${SYSTEM_DIR}/winver.sh PREFIX x11 TIMEOUT 120)
# Drive letters and the shutdown request change a prefix: they run in a
# prefix of their own.
zin_add_e2e_test(system_drives ${SYSTEM_DIR}/drives.sh PREFIX x11 TIMEOUT 120)
