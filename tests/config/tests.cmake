# Every configuration value of scripts/config_values.txt: one row each, its
# effect seen (a packaged product of its own, in an X prefix of its own).
zin_add_e2e_test(config_values ${ZIN_TESTS_DIR}/config/values.sh PREFIX x11 TIMEOUT 600
                 RESOURCE_LOCK package_build)
