# The test harness itself: results that must fail when nothing was checked.
zin_add_e2e_test(harness_results ${ZIN_TESTS_DIR}/harness/results.sh TIMEOUT 120)
