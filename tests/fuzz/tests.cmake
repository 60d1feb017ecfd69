# Native fuzz targets of the portable logic: a separate project built with
# the host clang (the main build is cross-compiled). CTest runs each target for
# a fixed number of inputs from a fixed seed over its corpus, so a run is the
# same on every machine and a finding belongs to the commit under test; random
# seeds and time limits are for tools/fuzz.sh. Any finding fails the test.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
set(ZIN_FUZZ_RUNS 50000 CACHE STRING "inputs each fuzz test runs")
set(ZIN_FUZZ_SEED 1 CACHE STRING "libFuzzer seed of the fuzz tests (not 0: that is a random one)")
find_program(ZIN_FUZZ_CC NAMES clang-14 clang)
find_program(ZIN_FUZZ_CXX NAMES clang++-14 clang++)
if(NOT ZIN_FUZZ_CC OR NOT ZIN_FUZZ_CXX)
  # The tests stay and fail: a machine without clang must not pass them.
  message(WARNING "host clang not found: the fuzz tests fail (tools/setup.sh installs clang-14)")
  foreach(t ${ZIN_FUZZ_TARGETS})
    add_test(NAME fuzz_${t} COMMAND bash -c "echo 'host clang not found: fuzz target ${t} not built (tools/setup.sh installs clang-14)' >&2; exit 1")
    set_tests_properties(fuzz_${t} PROPERTIES LABELS fuzz)
  endforeach()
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
                   --runs ${ZIN_FUZZ_RUNS} --seed ${ZIN_FUZZ_SEED})
  set_tests_properties(fuzz_${t} PROPERTIES TIMEOUT 120 LABELS fuzz)
endforeach()
