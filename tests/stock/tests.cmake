# Runs on a machine configured like a user's: the stock prefix kind (fresh
# wineboot, default locale, no font replacement, so the skin's face is
# missing), beside the same checks in our prefixes. Every text drawn, the
# silent and the windowed install, the first and the completion page, the
# uninstall.
set(STOCK_DIR ${ZIN_TESTS_DIR}/stock)

# Texts drawn: off-screen pages at five scales (shipped skin, and one whose face
# no machine has), and the real window on an X screen.
zin_add_e2e_test(skin_text_ink ${STOCK_DIR}/skin_ink.sh TIMEOUT 240)
zin_add_e2e_test(stock_skin_text_ink ${STOCK_DIR}/skin_ink.sh PREFIX stock TIMEOUT 240)
foreach(kind x11 stock)
  zin_add_e2e_test(${kind}_window_text_ink ${ZIN_TESTS_DIR}/window/text_ink.sh PREFIX ${kind} TIMEOUT 150)
endforeach()

# The demo product and the window fixture in the stock prefix (each test gets a
# copy of the prefix of its own; the statistics servers' ports are shared).
zin_add_e2e_test(stock_install_silent ${ZIN_TESTS_DIR}/install/silent.sh PREFIX stock TIMEOUT 240
                 RESOURCE_LOCK statports)
zin_add_e2e_test(stock_install_windowed ${ZIN_TESTS_DIR}/install/windowed.sh PREFIX stock TIMEOUT 300
                 RESOURCE_LOCK statports)
zin_add_e2e_test(stock_install_uninstall ${ZIN_TESTS_DIR}/install/uninstall.sh PREFIX stock TIMEOUT 300
                 RESOURCE_LOCK statports)
foreach(t first complete)
  zin_add_e2e_test(stock_window_${t} ${ZIN_TESTS_DIR}/window/${t}.sh PREFIX stock TIMEOUT 240)
endforeach()
# The host's boxes in the stock prefix (its message font has no Chinese glyphs).
zin_add_e2e_test(stock_box_glyphs ${STOCK_DIR}/box_glyphs.sh PREFIX stock TIMEOUT 120)
# The uninstaller's pages: off-screen at five scales and its real window, in
# Chinese and English (the window in the stock prefix only: its own copy).
zin_add_e2e_test(stock_uninst_text_ink ${STOCK_DIR}/uninst_ink.sh PREFIX stock TIMEOUT 600 RESOURCE_LOCK statports)
