# Native fuzz targets of the portable logic: a separate project built with
# the host clang (the main build is cross-compiled), each target run by CTest
# for a short bounded time over its corpus; any finding fails the test.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
set(ZIN_FUZZ_SECONDS 15 CACHE STRING "run length of each fuzz test in seconds")
find_program(ZIN_FUZZ_CC NAMES clang-14 clang)
find_program(ZIN_FUZZ_CXX NAMES clang++-14 clang++)
if(NOT ZIN_FUZZ_CC OR NOT ZIN_FUZZ_CXX)
  message(WARNING "host clang not found: no fuzz tests (tools/setup.sh installs it)")
  return()
endif()

include(ExternalProject)
set(ZIN_FUZZ_BIN ${CMAKE_BINARY_DIR}/fuzz-native)
set(_fuzz_args -DCMAKE_C_COMPILER=${ZIN_FUZZ_CC} -DCMAKE_CXX_COMPILER=${ZIN_FUZZ_CXX}
    -DZIN_CACHE=${ZIN_CACHE})
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(APPEND _fuzz_args -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
       -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
set(_fuzz_bins "")
foreach(t ${ZIN_FUZZ_TARGETS})
  list(APPEND _fuzz_bins ${ZIN_FUZZ_BIN}/fuzz_${t})
endforeach()
ExternalProject_Add(fuzz_native
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  BINARY_DIR ${ZIN_FUZZ_BIN}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS ${_fuzz_args}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${_fuzz_bins}
  USES_TERMINAL_BUILD OFF)

foreach(t ${ZIN_FUZZ_TARGETS})
  add_test(NAME fuzz_${t}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run.sh ${ZIN_FUZZ_BIN}/fuzz_${t}
                   ${CMAKE_CURRENT_LIST_DIR}/corpus/${t} ${CMAKE_BINARY_DIR}/fuzz-work/${t}
                   ${ZIN_FUZZ_SECONDS})
  set_tests_properties(fuzz_${t} PROPERTIES TIMEOUT 120 LABELS fuzz)
endforeach()
