# Packaging: builds an installer executable from a configuration script, an
# install script, an uninstall script, a payload folder, an optional skin
# package, an icon and version information.
#
# zin_add_installer(<name>
#   CONFIG <global_var.lua> INSTALL_SCRIPT <instscript.lua>
#   [UNINSTALL_SCRIPT <uninstscript.lua>] [PAYLOAD_DIR <dir> [PAYLOAD_STAMP <stamp>] | PAYLOAD_7Z <archive>]
#   [SKIN_ZIP <zip>] [ICON <ico>] [VERSION <a.b.c.d>] [OUTPUT_DIR <dir>]
#   [STAT_LIB_SHA256 <64 hex digits | file hashed at build time>])
# STAT_LIB_SHA256 records the only statistics library the installer may load;
# without it the installer loads none.
find_program(ZIN_7ZZ 7zz REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZIN_TOOLS_DIR ${PROJECT_SOURCE_DIR}/tools)
include(${CMAKE_CURRENT_LIST_DIR}/sha256.cmake)

# zin_compile_lua(<out-var> <source.lua> <name>): 32-bit Lua 5.2 bytecode.
function(zin_compile_lua out src name)
  get_filename_component(src "${src}" ABSOLUTE)
  set(o "${CMAKE_BINARY_DIR}/luac/${name}")
  get_filename_component(sdir "${src}" DIRECTORY)
  get_filename_component(sname "${src}" NAME)
  # Compiled from the script's folder so the chunk records only its file name.
  add_custom_command(OUTPUT "${o}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/luac"
    COMMAND "${LUAC32}" -o "${o}" "${sname}"
    WORKING_DIRECTORY "${sdir}"
    DEPENDS "${src}" luac32 "${LUAC32}"
    COMMENT "luac ${name}")
  set(${out} "${o}" PARENT_SCOPE)
endfunction()

# zin_payload_archive(<out-var> <dir> <name>): the payload folder as a 7z
# archive with its first two bytes exchanged.
# A folder made at build time names its stamp file as the fourth argument.
function(zin_payload_archive out dir name)
  get_filename_component(dir "${dir}" ABSOLUTE)
  if(ARGC GREATER 3)
    set(files "${ARGV3}")
  else()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*")
  endif()
  set(a "${CMAKE_BINARY_DIR}/payload/${name}.7z")
  add_custom_command(OUTPUT "${a}.swapped" BYPRODUCTS "${a}"
    COMMAND ${Python3_EXECUTABLE} ${ZIN_TOOLS_DIR}/mkpayload.py "${dir}" "${a}"
    DEPENDS ${files} ${ZIN_TOOLS_DIR}/mkpayload.py
    COMMENT "payload ${name}")
  set(${out} "${a}.swapped" PARENT_SCOPE)
endfunction()

function(zin_add_installer name)
  cmake_parse_arguments(P "" "CONFIG;INSTALL_SCRIPT;UNINSTALL_SCRIPT;PAYLOAD_DIR;PAYLOAD_STAMP;PAYLOAD_7Z;SKIN_ZIP;ICON;VERSION;OUTPUT_DIR;OUTPUT_NAME;STAT_LIB_SHA256"
                        "DEPENDS" ${ARGN})
  if(NOT P_CONFIG)
    message(FATAL_ERROR "zin_add_installer(${name}): CONFIG is required")
  endif()
  zin_compile_lua(cfg "${P_CONFIG}" "${name}/GLOBAL_VAR.LUAC")
  set(deps "${cfg}")
  set(rc_lines "GLOBAL_VAR.LUAC LUA \"${cfg}\"\n")
  if(P_INSTALL_SCRIPT)
    zin_compile_lua(ins "${P_INSTALL_SCRIPT}" "${name}/INSTSCRIPT.LUAC")
    list(APPEND deps "${ins}")
    string(APPEND rc_lines "INSTSCRIPT.LUAC LUA \"${ins}\"\n")
  endif()
  if(P_UNINSTALL_SCRIPT)
    zin_compile_lua(uni "${P_UNINSTALL_SCRIPT}" "${name}/UNINSTSCRIPT.LUAC")
    list(APPEND deps "${uni}")
    string(APPEND rc_lines "UNINSTSCRIPT.LUAC LUA \"${uni}\"\n")
  endif()
  if(P_PAYLOAD_DIR)
    zin_payload_archive(pay "${P_PAYLOAD_DIR}" "${name}" ${P_PAYLOAD_STAMP})
  elseif(P_PAYLOAD_7Z)
    get_filename_component(src7z "${P_PAYLOAD_7Z}" ABSOLUTE)
    set(pay "${CMAKE_BINARY_DIR}/payload/${name}.7z.swapped")
    add_custom_command(OUTPUT "${pay}"
      COMMAND ${Python3_EXECUTABLE} ${ZIN_TOOLS_DIR}/mkpayload.py --swap-only "${src7z}" "${pay}"
      DEPENDS "${src7z}" ${ZIN_TOOLS_DIR}/mkpayload.py)
  endif()
  if(pay)
    list(APPEND deps "${pay}")
    string(APPEND rc_lines "APP.7Z _7Z \"${pay}\"\n")
  endif()
  if(P_SKIN_ZIP)
    list(APPEND deps "${P_SKIN_ZIP}")
    string(APPEND rc_lines "249 ZIP \"${P_SKIN_ZIP}\"\n")
  endif()
  if(P_STAT_LIB_SHA256)
    zin_sha256_record(statsha "${name}_statlib" "${P_STAT_LIB_SHA256}")
    list(APPEND deps "${statsha}")
    string(APPEND rc_lines "STATLIBSHA256 RCDATA \"${statsha}\"\n")
  endif()
  set(icon "${P_ICON}")
  if(NOT icon)
    set(icon "${CMAKE_BINARY_DIR}/gen/zininstaller.ico")
    if(NOT TARGET zin_default_icon)
      add_custom_command(OUTPUT "${icon}"
        COMMAND ${Python3_EXECUTABLE} ${ZIN_TOOLS_DIR}/mkicon.py "${icon}"
        DEPENDS ${ZIN_TOOLS_DIR}/mkicon.py)
      add_custom_target(zin_default_icon DEPENDS "${icon}")
    endif()
  endif()
  list(APPEND deps "${icon}")
  string(APPEND rc_lines "128 ICON \"${icon}\"\n")

  set(ver "${P_VERSION}")
  if(NOT ver)
    file(STRINGS "${P_CONFIG}" vline REGEX "^[ \t]*global_version[ \t]*=")
    string(REGEX MATCH "[0-9]+(\\.[0-9]+)*" ver "${vline}")
  endif()
  if(NOT ver)
    set(ver "1.0.0.1")
  endif()
  string(REPLACE "." ";" vparts "${ver}.0.0.0")
  list(SUBLIST vparts 0 4 vparts)
  string(REPLACE ";" "," vcomma "${vparts}")
  string(REPLACE ";" "." vdot "${vparts}")

  set(rc "${CMAKE_BINARY_DIR}/gen/${name}/${name}.rc")
  file(WRITE "${rc}.in"
"#include <windows.h>
1 24 \"${ZIN_INSTALLER_MANIFEST}\"
${rc_lines}
1 VERSIONINFO
FILEVERSION ${vcomma}
PRODUCTVERSION ${vcomma}
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"080404b0\"
    BEGIN
      VALUE \"FileVersion\", \"${vdot}\"
      VALUE \"ProductVersion\", \"${vdot}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x804, 1200
  END
END
")
  configure_file("${rc}.in" "${rc}" COPYONLY)
  add_executable(${name} WIN32 "${rc}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${deps};${ZIN_INSTALLER_MANIFEST}")
  target_link_libraries(${name} PRIVATE zininstaller_core)
  target_link_options(${name} PRIVATE -municode -mwindows)
  if(P_OUTPUT_DIR)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${P_OUTPUT_DIR}")
  endif()
  if(P_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${P_OUTPUT_NAME}")
  endif()
  if(P_DEPENDS)
    add_dependencies(${name} ${P_DEPENDS})
  endif()
endfunction()
