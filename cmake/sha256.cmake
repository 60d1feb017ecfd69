# SHA-256 records made at build time.
#
# zin_sha256_record(<out-var> <name> <value> [HEADER <macro>]): a generated file
# under gen/sha256/ holding the lower-case hex SHA-256 named by <value>: either
# 64 hex digits taken as they are, or a file (generator expressions allowed)
# hashed at build time. With HEADER the file is a C header defining <macro> as
# the text; otherwise it holds just the 64 digits. <out-var> receives its path.
#
# As a script (cmake -DIN=<file> -DOUT=<file> [-DMACRO=<m>] -P sha256.cmake) it
# writes one such record.
if(CMAKE_SCRIPT_MODE_FILE)
  file(SHA256 "${IN}" h)
  if(MACRO)
    set(text "#pragma once\n#define ${MACRO} \"${h}\"\n")
  else()
    set(text "${h}")
  endif()
  file(WRITE "${OUT}" "${text}")
  return()
endif()

set(ZIN_SHA256_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
function(zin_sha256_record out name value)
  cmake_parse_arguments(S "" "HEADER" "" ${ARGN})
  set(dir "${CMAKE_BINARY_DIR}/gen/sha256")
  if(S_HEADER)
    set(f "${dir}/${name}.h")
  else()
    set(f "${dir}/${name}.sha256")
  endif()
  if(value MATCHES "^[0-9A-Fa-f]+$")
    string(LENGTH "${value}" n)
    if(NOT n EQUAL 64)
      message(FATAL_ERROR "${name}: a SHA-256 has 64 hex digits, got '${value}'")
    endif()
    string(TOLOWER "${value}" value)
    if(S_HEADER)
      file(WRITE "${f}" "#pragma once\n#define ${S_HEADER} \"${value}\"\n")
    else()
      file(WRITE "${f}" "${value}")
    endif()
  else()
    set(tdeps "")
    if(value MATCHES "^\\$<TARGET_FILE:([^>]+)>$")
      set(tdeps "${CMAKE_MATCH_1}")
    endif()
    add_custom_command(OUTPUT "${f}"
      COMMAND ${CMAKE_COMMAND} -DIN=${value} -DOUT=${f} -DMACRO=${S_HEADER} -P ${ZIN_SHA256_SCRIPT}
      DEPENDS ${tdeps} "${value}" ${ZIN_SHA256_SCRIPT}
      COMMENT "SHA-256 record ${name}")
  endif()
  set(${out} "${f}" PARENT_SCOPE)
endfunction()
