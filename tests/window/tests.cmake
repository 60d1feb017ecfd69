# The installer window: first page checks, the install run with its progress,
# completion, windowed start-up failures, screenshots at two scales.
set(WINDOW_DIR ${ZIN_TESTS_DIR}/window)
set(WINDOW_OUT ${ZIN_TEST_BIN}/window)

zin_test_helper(wintool ${WINDOW_DIR}/wintool.cpp)
target_link_libraries(wintool PRIVATE ole32 oleaut32 uuid)
zin_delay_import(wintool oleacc.dll)

set(_wx CONFIG ${WINDOW_DIR}/fx_wconfig.lua INSTALL_SCRIPT ${WINDOW_DIR}/fx_window.lua
        PAYLOAD_DIR ${ZIN_TESTS_DIR}/spine/payload OUTPUT_DIR ${WINDOW_OUT})
zin_add_installer(fx_win ${_wx} SKIN_ZIP ${ZIN_SKIN_ZIP} ICON ${ZIN_SKIN_ICON} DEPENDS skin_package)
# No skin package: the windowed run ends without a window.
zin_add_installer(fx_win_noskin ${_wx})
# A skin package without the layout: the toolkit's box and exit code 1.
set(_bad ${CMAKE_BINARY_DIR}/gen/window/badskin)
file(WRITE ${_bad}/font.xml "<Window></Window>\n")
file(ARCHIVE_CREATE OUTPUT ${_bad}.zip PATHS ${_bad}/font.xml FORMAT zip)
zin_add_installer(fx_win_badskin ${_wx} SKIN_ZIP ${_bad}.zip)

foreach(t first run complete startup)
  zin_add_e2e_test(window_${t} ${WINDOW_DIR}/${t}.sh RESOURCE_LOCK installer_mutex TIMEOUT 240)
endforeach()
# Each in a prefix of its own (PREFIX x11): no lock on the shared prefix's mutex.
zin_add_e2e_test(window_shots ${WINDOW_DIR}/shots.sh PREFIX x11 TIMEOUT 240)
zin_add_e2e_test(window_chooser ${WINDOW_DIR}/chooser.sh PREFIX x11 TIMEOUT 120)
# No graphics driver in its own prefix: no window, exit code 1.
zin_add_e2e_test(window_nowindow ${WINDOW_DIR}/nowindow.sh PREFIX x11 TIMEOUT 120)

# With the recording stand-in statistics library beside it (as qmstat.dll).
zin_add_installer(fx_win_stat ${_wx} SKIN_ZIP ${ZIN_SKIN_ZIP} STAT_LIB_SHA256 "$<TARGET_FILE:statdouble>"
                  DEPENDS skin_package statdouble)
zin_add_e2e_test(window_stats ${WINDOW_DIR}/stats.sh RESOURCE_LOCK installer_mutex TIMEOUT 120)

# BeforeInstall asks in a message box: the window must not be re-entered.
zin_add_installer(fx_win_reentry CONFIG ${WINDOW_DIR}/fx_wconfig.lua INSTALL_SCRIPT ${WINDOW_DIR}/fx_reentry.lua
                  PAYLOAD_DIR ${ZIN_TESTS_DIR}/spine/payload OUTPUT_DIR ${WINDOW_OUT}
                  SKIN_ZIP ${ZIN_SKIN_ZIP} ICON ${ZIN_SKIN_ICON} DEPENDS skin_package)
zin_add_e2e_test(window_reentry ${WINDOW_DIR}/reentry.sh RESOURCE_LOCK installer_mutex TIMEOUT 150)
zin_add_e2e_test(window_unattended ${WINDOW_DIR}/unattended.sh RESOURCE_LOCK installer_mutex TIMEOUT 120)
