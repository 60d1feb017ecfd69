# Registry host functions.
zin_test_helper(regtool helpers/regtool.cpp)
# In a prefix copy of its own: one case makes HKCU\Software\Wow6432Node, and
# from then on Wine reads and writes HKCU\Software of every 32-bit program
# there, so in the shared prefix the values other tests had just written
# vanished from their view.
zin_add_lua_test(registry_values ${CMAKE_CURRENT_LIST_DIR}/values.lua PREFIX x11 TIMEOUT 120)
zin_add_lua_test(registry_hklm ${CMAKE_CURRENT_LIST_DIR}/hklm.lua RESOURCE_LOCK hklm TIMEOUT 60)
# The same in the stock prefix: Chinese data read and written in a locale whose
# code page has no Chinese.
zin_add_lua_test(stock_registry_values ${CMAKE_CURRENT_LIST_DIR}/values.lua PREFIX stock TIMEOUT 120)
