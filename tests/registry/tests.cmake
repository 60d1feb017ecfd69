# Registry host functions.
zin_test_helper(regtool helpers/regtool.cpp)
zin_add_lua_test(registry_values ${CMAKE_CURRENT_LIST_DIR}/values.lua TIMEOUT 120)
zin_add_lua_test(registry_hklm ${CMAKE_CURRENT_LIST_DIR}/hklm.lua RESOURCE_LOCK hklm TIMEOUT 60)
# The same in the stock prefix: Chinese data read and written in a locale whose
# code page has no Chinese.
zin_add_lua_test(stock_registry_values ${CMAKE_CURRENT_LIST_DIR}/values.lua PREFIX stock TIMEOUT 120)
