# A publisher's own product, packaged only through tools/package.sh.
set(PUB_DIR ${ZIN_TESTS_DIR}/publisher)
zin_test_helper(pubapp ${PUB_DIR}/pubapp.cpp)
target_link_options(pubapp PRIVATE -mwindows)
target_link_libraries(pubapp PRIVATE advapi32 shell32)
zin_test_helper(trustcheck ${PUB_DIR}/trustcheck.cpp)
target_link_libraries(trustcheck PRIVATE wintrust crypt32)

# Wrong inputs: refused before anything is built.
zin_add_e2e_test(publisher_refusals ${PUB_DIR}/refusals.sh TIMEOUT 300)
# The tests that package share one package build folder (the first run builds
# the installer core there).
# (it compares the demo product's keys before and after: the zelvo lock)
zin_add_e2e_test(publisher_install ${PUB_DIR}/install.sh TIMEOUT 900
                 RESOURCE_LOCK "installer_mutex;hklm;services;package_build;zelvo")
zin_add_e2e_test(publisher_windowed ${PUB_DIR}/windowed.sh TIMEOUT 900
                 RESOURCE_LOCK "installer_mutex;hklm;services;package_build")
zin_add_e2e_test(publisher_signing ${PUB_DIR}/signing.sh TIMEOUT 900
                 RESOURCE_LOCK "installer_mutex;hklm;services;package_build;rootstore")
# The publisher's kit from a copy, with no compiler on PATH.
zin_add_e2e_test(publisher_kit ${PUB_DIR}/kit.sh TIMEOUT 600)
# A product unlike the demo, from README's worked example, through its window
# in a stock prefix (texts of every page checked for ink).
zin_add_e2e_test(publisher_anyproduct ${PUB_DIR}/anyproduct.sh PREFIX stock TIMEOUT 600
                 RESOURCE_LOCK package_build)
