# Shipped programs carry no symbols: tools/stripprog.sh keeps them under
# <build>/debug/, in a file that the program's debug link names, for reading
# crash reports. The linker map goes beside the linked program
# (<program>.map, read by tools/bench/mapsize.py).
set(ZIN_STRIP_COMMAND bash ${PROJECT_SOURCE_DIR}/tools/stripprog.sh ${CMAKE_OBJCOPY} ${CMAKE_STRIP})
set(ZIN_DEBUG_DIR ${CMAKE_BINARY_DIR}/debug)

# zin_link_map(<target>): the linker writes <program>.map.
function(zin_link_map target)
  target_link_options(${target} PRIVATE "-Wl,-Map=$<TARGET_FILE:${target}>.map")
endfunction()

# zin_strip(<target>): the program stripped in place after each link.
function(zin_strip target)
  zin_link_map(${target})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${ZIN_STRIP_COMMAND} "$<TARGET_FILE:${target}>" "$<TARGET_FILE:${target}>" ${ZIN_DEBUG_DIR}
    VERBATIM)
endfunction()
