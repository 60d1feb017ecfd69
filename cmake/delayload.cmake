# zin_delay_import(<target> <dll> [<implib-name>]): links <target> against a
# delay-load import library of <dll>, made from mingw-w64's import library, so
# the DLL is loaded on first use (after the process limited its DLL search to
# the system folder) instead of at start-up.
find_program(ZIN_DLLTOOL ${TOOLCHAIN_PREFIX}-dlltool REQUIRED)
find_program(ZIN_NM ${TOOLCHAIN_PREFIX}-nm REQUIRED)
function(zin_delay_import target dll)
  string(REGEX REPLACE "\\.dll$" "" stem "${dll}")
  string(TOLOWER "${stem}" stem)
  set(implib "/usr/${TOOLCHAIN_PREFIX}/lib/lib${stem}.a")
  if(ARGC GREATER 2)
    set(implib "/usr/${TOOLCHAIN_PREFIX}/lib/${ARGV2}")
  endif()
  set(out "${CMAKE_BINARY_DIR}/delayimp/lib${stem}_delay.a")
  if(NOT TARGET delayimp_${stem})
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -DNM=${ZIN_NM} -DIMPLIB=${implib} -DDLL=${dll}
              -DDEF=${CMAKE_BINARY_DIR}/delayimp/${stem}.def -P ${PROJECT_SOURCE_DIR}/cmake/mkdef.cmake
      # dlltool's --output-delaylib (binutils 2.40) gives i686 stubs whose
      # import pointers link as zero: our own stubs instead.
      COMMAND ${CMAKE_COMMAND} -DDEF=${CMAKE_BINARY_DIR}/delayimp/${stem}.def -DDLL=${dll}
              -DSTEM=${stem} -DOUT=${CMAKE_BINARY_DIR}/delayimp/${stem}_delay.S
              -P ${PROJECT_SOURCE_DIR}/cmake/mkdelaystub.cmake
      COMMAND ${CMAKE_C_COMPILER} -c ${CMAKE_BINARY_DIR}/delayimp/${stem}_delay.S
              -o ${CMAKE_BINARY_DIR}/delayimp/${stem}_delay.o
      COMMAND ${CMAKE_COMMAND} -E rm -f "${out}"
      COMMAND ${CMAKE_AR} rcs "${out}" ${CMAKE_BINARY_DIR}/delayimp/${stem}_delay.o
      DEPENDS "${implib}" ${PROJECT_SOURCE_DIR}/cmake/mkdef.cmake
              ${PROJECT_SOURCE_DIR}/cmake/mkdelaystub.cmake
      COMMENT "delay-load import library for ${dll}")
    add_custom_target(delayimp_${stem} DEPENDS "${out}")
  endif()
  add_dependencies(${target} delayimp_${stem})
  target_link_libraries(${target} PRIVATE "${out}")
endfunction()
