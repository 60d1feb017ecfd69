# zin_strip(<target>): the program ships without symbols. They are kept under
# <build>/debug/, in a file that the program's debug link names, for reading
# crash reports (tools/stripprog.sh). The linker map goes beside the program
# (<program>.map, read by tools/bench/mapsize.py).
function(zin_strip target)
  target_link_options(${target} PRIVATE "-Wl,-Map=$<TARGET_FILE:${target}>.map")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/stripprog.sh ${CMAKE_OBJCOPY} ${CMAKE_STRIP}
            "$<TARGET_FILE:${target}>" ${CMAKE_BINARY_DIR}/debug
    VERBATIM)
endfunction()
