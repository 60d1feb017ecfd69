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
zin_add_e2e_test(skinui_window ${CMAKE_CURRENT_LIST_DIR}/window.sh PREFIX x11 TIMEOUT 120)
