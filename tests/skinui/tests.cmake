# skinui: unit tables and rendered pages in zin_unit, off-screen renders of the
# three pages at five scales, and a real window under Xvfb.
target_link_libraries(zin_unit PRIVATE skinui)
target_compile_definitions(zin_unit PRIVATE SKINUI_TEST_ZIP="D:\\\\skin\\\\skin.zip")
add_dependencies(zin_unit skin_package)

zin_test_helper(skindemo ${CMAKE_CURRENT_LIST_DIR}/skindemo.cpp)
target_link_libraries(skindemo PRIVATE skinui shell32 ole32)
target_link_options(skindemo PRIVATE -mwindows)
zin_test_helper(accdump ${CMAKE_CURRENT_LIST_DIR}/accdump.cpp)
target_link_libraries(accdump PRIVATE ole32 oleaut32 uuid)
zin_delay_import(accdump oleacc.dll)
add_dependencies(skindemo skin_package)

zin_add_e2e_test(skinui_shots ${CMAKE_CURRENT_LIST_DIR}/shots.sh TIMEOUT 240)
zin_add_e2e_test(skinui_window ${CMAKE_CURRENT_LIST_DIR}/window.sh PREFIX x11 TIMEOUT 240)

# Font fallback, in our prefix and in the stock one (no face replacement).
target_sources(zin_unit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fontpick_test.cpp)
gtest_add_tests(TARGET zin_unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/fontpick_test.cpp TEST_LIST skinui_font_tests)
set_tests_properties(${skinui_font_tests} PROPERTIES TIMEOUT 60)
# A copy of the stock prefix of its own, like every test there: a program
# that draws starts the desktop process of its prefix, which holds the
# program's output open (and CTest waiting) until that prefix goes idle.
add_test(NAME stock_skinui_fonts
         COMMAND bash ${ZIN_TESTS_DIR}/wine/isolated.sh ${ZIN_TESTS_DIR}/wine/wine-run.sh
                 $<TARGET_FILE:zin_unit> --gtest_filter=SkinFont.*)
set_tests_properties(stock_skinui_fonts PROPERTIES TIMEOUT 120 ENVIRONMENT
                     "ZIN_PREFIX_KIND=stock;ZIN_BUILD=${CMAKE_BINARY_DIR};ZIN_SOURCE=${PROJECT_SOURCE_DIR}")

# SVG pictures of the toolkit against rsvg-convert's of the same files.
zin_add_e2e_test(skinui_svg ${CMAKE_CURRENT_LIST_DIR}/svg.sh TIMEOUT 240)
