# The harness itself: isolation of window tests, boxes answered by owner.
zin_add_e2e_test(harness_isolation ${ZIN_TESTS_DIR}/wine/selftest.sh TIMEOUT 240)
