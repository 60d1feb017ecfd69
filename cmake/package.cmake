# Packaging: builds an installer executable from a configuration script, an
# install script, an uninstall script, a payload folder, an optional skin
# package, an icon and version information.
#
# zin_add_installer(<name>
#   CONFIG <global_var.lua> INSTALL_SCRIPT <instscript.lua>
#   [UNINSTALL_SCRIPT <uninstscript.lua>] [PAYLOAD_DIR <dir> [PAYLOAD_STAMP <stamp>] | PAYLOAD_7Z <archive>]
#   [SKIN_ZIP <zip>] [ICON <ico>] [VERSION <a.b.c.d>] [OUTPUT_DIR <dir>]
#   [STAT_LIB_SHA256 <64 hex digits | file hashed at build time>]
#   [PRODUCT_NAME <text>] [COMPANY <text>] [COPYRIGHT <text>])
#   [STAT_HOST <host>] [PRODUCT_KEY <SOFTWARE\\Name>]
#   [LANG_DIR <dir> [LANG_ORDER <zh-CN,en-US,...>]])
# PRODUCT_NAME, COMPANY and COPYRIGHT go into the version resource's texts.
# STAT_LIB_SHA256 records the only statistics library the installer may load;
# without it the installer loads none. STAT_HOST and PRODUCT_KEY are the two
# values built into the installer (default: ZIN_STAT_DISPATCH_HOST and
# ZIN_PRODUCT_KEY).
#
# An installer is the prebuilt installer core (kit/core/Setup.exe) with these
# resources written by tools/peres.py: no compiler or linker is involved, the
# same way tools/package.sh makes a publisher's installer from the kit.
find_program(ZIN_7ZZ 7zz REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZIN_TOOLS_DIR ${PROJECT_SOURCE_DIR}/tools)
# The helpers both shipped scripts use, compiled into the install and the
# uninstall chunk before the script.
set(ZIN_SCRIPT_PRELUDE ${PROJECT_SOURCE_DIR}/scripts/common.lua)
include(${CMAKE_CURRENT_LIST_DIR}/sha256.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/versioninfo.cmake)
set(ZIN_KIT ${CMAKE_BINARY_DIR}/kit CACHE INTERNAL "the publisher's kit: cores, tools, scripts, skin sources")
set(ZIN_PERES ${ZIN_TOOLS_DIR}/peres.py)
# The two values built into the installers the tree makes (the demo's and the tests').
set(ZIN_STAT_DISPATCH_HOST "127.0.0.1" CACHE STRING "host name of the statistics dispatch server")
set(ZIN_PRODUCT_KEY "SOFTWARE\\Zelvo" CACHE STRING "the product's registry key path")

# Language tables: lang/<tag>.txt checked and compiled into one bundle by a
# static program of the kit (built from the programs' own parser), so that
# packaging checks a publisher's tables without a compiler. Installer and
# uninstaller carry the bundle as resource "TABLES" of type "LANG".
set(ZIN_LANG_DIR ${PROJECT_SOURCE_DIR}/lang CACHE INTERNAL "")
set(ZIN_LANGTABLES ${ZIN_KIT}/bin/langtables)
set(_lt_src ${PROJECT_SOURCE_DIR}/tools/langtables.cpp ${PROJECT_SOURCE_DIR}/utility/base/portable/langtable.cpp)
add_custom_command(OUTPUT "${ZIN_LANGTABLES}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${ZIN_KIT}/bin"
  COMMAND g++ -static -std=c++17 -O2 -I${PROJECT_SOURCE_DIR}/utility/base ${_lt_src} -o "${ZIN_LANGTABLES}"
  DEPENDS ${_lt_src} ${PROJECT_SOURCE_DIR}/utility/base/portable/langtable.h
  COMMENT "kit: language table checker")
add_custom_target(langtables_tool ALL DEPENDS "${ZIN_LANGTABLES}")

# zin_lang_bundle(<out-var> <name> <dir> [<order>]): the checked bundle of dir's tables.
function(zin_lang_bundle out name dir)
  get_filename_component(dir "${dir}" ABSOLUTE)
  file(GLOB tables CONFIGURE_DEPENDS "${dir}/*.txt")
  set(b "${CMAKE_BINARY_DIR}/lang/${name}.txt")
  set(order "")
  if(ARGC GREATER 3 AND NOT "${ARGV3}" STREQUAL "")
    set(order --order "${ARGV3}")
  endif()
  add_custom_command(OUTPUT "${b}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/lang"
    COMMAND "${ZIN_LANGTABLES}" --base "${ZIN_LANG_DIR}/en-US.txt" ${order} --out "${b}" "${dir}"
    DEPENDS ${tables} "${ZIN_LANG_DIR}/en-US.txt" langtables_tool "${ZIN_LANGTABLES}"
    COMMENT "language tables ${name}")
  set(${out} "${b}" PARENT_SCOPE)
endfunction()

# zin_compile_lua(<out-var> <source.lua> <name> [<prelude.lua>]): 32-bit Lua
# 5.2 bytecode; a prelude's chunk runs first, within the same chunk.
function(zin_compile_lua out src name)
  get_filename_component(src "${src}" ABSOLUTE)
  set(o "${CMAKE_BINARY_DIR}/luac/${name}")
  get_filename_component(sdir "${src}" DIRECTORY)
  get_filename_component(sname "${src}" NAME)
  set(files "${sname}")
  set(pre "")
  if(ARGC GREATER 3 AND NOT "${ARGV3}" STREQUAL "")
    get_filename_component(pre "${ARGV3}" ABSOLUTE)
    get_filename_component(pdir "${pre}" DIRECTORY)
    get_filename_component(pname "${pre}" NAME)
    if(pdir STREQUAL sdir)
      set(files "${pname}" "${sname}")
    else()
      set(files "${pre}" "${sname}")
    endif()
  endif()
  # Compiled from the script's folder so the chunk records only its file name.
  add_custom_command(OUTPUT "${o}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/luac"
    COMMAND "${LUAC32}" -o "${o}" ${files}
    WORKING_DIRECTORY "${sdir}"
    DEPENDS "${src}" ${pre} luac32 "${LUAC32}"
    COMMENT "luac ${name}")
  set(${out} "${o}" PARENT_SCOPE)
endfunction()

# zin_script_prelude(<out-var> <script.lua>): the shared helpers for a
# shipped script (one beside them), else nothing.
function(zin_script_prelude out src)
  get_filename_component(sdir "${src}" ABSOLUTE)
  get_filename_component(sdir "${sdir}" DIRECTORY)
  get_filename_component(pdir "${ZIN_SCRIPT_PRELUDE}" DIRECTORY)
  if(sdir STREQUAL pdir)
    set(${out} "${ZIN_SCRIPT_PRELUDE}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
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

# zin_add_core(<target> <file name> [PAGE_ALIGNED] <libraries...>): a program
# of the given libraries without resources, stripped into
# kit/core/<file name>.exe, where packaging writes each product's resources
# into a copy of it. PAGE_ALIGNED (the installer): sections page-aligned in the
# file, so that the loader can map the payload resource instead of reading all
# of it at start, and the extraction reads it without growing the working set.
function(zin_add_core target fname)
  cmake_parse_arguments(C "PAGE_ALIGNED" "" "" ${ARGN})
  set(empty ${CMAKE_BINARY_DIR}/gen/core_main.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// The program's code comes from its libraries.\n")
  endif()
  add_executable(${target} WIN32 ${empty})
  target_link_libraries(${target} PRIVATE ${C_UNPARSED_ARGUMENTS})
  target_link_options(${target} PRIVATE -municode -mwindows)
  if(C_PAGE_ALIGNED)
    target_link_options(${target} PRIVATE -Wl,--file-alignment,0x1000)
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${fname}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/core)
  zin_link_map(${target})
  set(out ${ZIN_KIT}/core/${fname}.exe)
  # Symbols kept apart, behind a debug link (cmake/strip.cmake).
  add_custom_command(OUTPUT ${out}
    COMMAND ${ZIN_STRIP_COMMAND} $<TARGET_FILE:${target}> ${out} ${ZIN_DEBUG_DIR}
    DEPENDS ${target} $<TARGET_FILE:${target}> ${PROJECT_SOURCE_DIR}/tools/stripprog.sh
    COMMENT "core ${fname}.exe")
  add_custom_target(${target}_kit ALL DEPENDS ${out})
endfunction()
set(ZIN_INSTALLER_CORE ${ZIN_KIT}/core/Setup.exe CACHE INTERNAL "")
set(ZIN_DEFAULT_ICON ${ZIN_KIT}/default.ico CACHE INTERNAL "")
add_custom_command(OUTPUT ${ZIN_DEFAULT_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIN_KIT}
  COMMAND ${Python3_EXECUTABLE} ${ZIN_TOOLS_DIR}/mkicon.py ${ZIN_DEFAULT_ICON}
  DEPENDS ${ZIN_TOOLS_DIR}/mkicon.py)
add_custom_target(zin_default_icon ALL DEPENDS ${ZIN_DEFAULT_ICON})

# zin_resource_args(<var> <args file> <text>): writes the arguments of peres.py
# (one a line), touched only when they change.
function(zin_resource_args var file text)
  file(WRITE ${file}.in "${text}")
  configure_file(${file}.in ${file} COPYONLY)
  set(${var} ${file} PARENT_SCOPE)
endfunction()

function(zin_add_installer name)
  cmake_parse_arguments(P "" "CONFIG;INSTALL_SCRIPT;UNINSTALL_SCRIPT;PAYLOAD_DIR;PAYLOAD_STAMP;PAYLOAD_7Z;SKIN_ZIP;ICON;VERSION;OUTPUT_DIR;OUTPUT_NAME;STAT_LIB_SHA256;PRODUCT_NAME;COMPANY;COPYRIGHT;STAT_HOST;PRODUCT_KEY;LANG_DIR;LANG_ORDER"
                        "DEPENDS" ${ARGN})
  if(NOT P_CONFIG)
    message(FATAL_ERROR "zin_add_installer(${name}): CONFIG is required")
  endif()
  zin_compile_lua(cfg "${P_CONFIG}" "${name}/GLOBAL_VAR.LUAC")
  set(deps "${cfg}")
  # The arguments of peres.py, one a line: a text with ";" stays whole.
  set(args "--manifest\n${ZIN_INSTALLER_MANIFEST}\n--file\nLUA:GLOBAL_VAR.LUAC=${cfg}\n")
  if(P_INSTALL_SCRIPT)
    zin_script_prelude(pre "${P_INSTALL_SCRIPT}")
    zin_compile_lua(ins "${P_INSTALL_SCRIPT}" "${name}/INSTSCRIPT.LUAC" "${pre}")
    list(APPEND deps "${ins}")
    string(APPEND args "--file\nLUA:INSTSCRIPT.LUAC=${ins}\n")
  endif()
  if(P_UNINSTALL_SCRIPT)
    zin_script_prelude(pre "${P_UNINSTALL_SCRIPT}")
    zin_compile_lua(uni "${P_UNINSTALL_SCRIPT}" "${name}/UNINSTSCRIPT.LUAC" "${pre}")
    list(APPEND deps "${uni}")
    string(APPEND args "--file\nLUA:UNINSTSCRIPT.LUAC=${uni}\n")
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
    string(APPEND args "--file\n_7Z:APP.7Z=${pay}\n")
  endif()
  if(P_SKIN_ZIP)
    list(APPEND deps "${P_SKIN_ZIP}")
    string(APPEND args "--file\nZIP:249=${P_SKIN_ZIP}\n")
  endif()
  if(NOT P_LANG_DIR)
    set(P_LANG_DIR "${ZIN_LANG_DIR}")
  endif()
  zin_lang_bundle(langs "${name}" "${P_LANG_DIR}" "${P_LANG_ORDER}")
  list(APPEND deps "${langs}")
  string(APPEND args "--file\nLANG:TABLES=${langs}\n")
  if(P_STAT_LIB_SHA256)
    zin_sha256_record(statsha "${name}_statlib" "${P_STAT_LIB_SHA256}")
    list(APPEND deps "${statsha}")
    string(APPEND args "--file\nRCDATA:STATLIBSHA256=${statsha}\n")
  endif()
  set(host "${ZIN_STAT_DISPATCH_HOST}")
  if(DEFINED P_STAT_HOST)
    set(host "${P_STAT_HOST}")
  endif()
  set(key "${ZIN_PRODUCT_KEY}")
  if(P_PRODUCT_KEY)
    set(key "${P_PRODUCT_KEY}")
  endif()
  string(APPEND args "--text16\nRCDATA:PRODUCTKEY=${key}\n")
  if(NOT host STREQUAL "")
    string(APPEND args "--text16\nRCDATA:STATHOST=${host}\n")
  endif()
  set(icon "${P_ICON}")
  if(NOT icon)
    set(icon "${ZIN_DEFAULT_ICON}")
  endif()
  list(APPEND deps "${icon}")
  string(APPEND args "--icon\n128=${icon}\n")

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
  string(REPLACE ";" "." vdot "${vparts}")
  string(APPEND args "--version\n${vdot}\n")
  # Texts the product gave; the two versions always.
  foreach(kv "CompanyName;P_COMPANY" "FileDescription;P_PRODUCT_NAME" "LegalCopyright;P_COPYRIGHT"
             "ProductName;P_PRODUCT_NAME")
    list(GET kv 0 k)
    list(GET kv 1 v)
    if(NOT "${${v}}" STREQUAL "")
      string(APPEND args "--version-text\n${k}=${${v}}\n")
    endif()
  endforeach()
  string(APPEND args "--version-text\nFileVersion=${vdot}\n--version-text\nProductVersion=${vdot}\n")

  set(dir "${CMAKE_CURRENT_BINARY_DIR}")
  if(P_OUTPUT_DIR)
    set(dir "${P_OUTPUT_DIR}")
  endif()
  set(fname "${name}")
  if(P_OUTPUT_NAME)
    set(fname "${P_OUTPUT_NAME}")
  endif()
  set(out "${dir}/${fname}.exe")
  zin_resource_args(argfile "${CMAKE_BINARY_DIR}/gen/${name}/resources.args" "${args}")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${Python3_EXECUTABLE} ${ZIN_PERES} write --in ${ZIN_INSTALLER_CORE} --out "${out}" "@${argfile}"
    # Sealing: the last step, after every resource is in place (signing comes after).
    COMMAND ${Python3_EXECUTABLE} ${ZIN_TOOLS_DIR}/sealexe.py "${out}"
    DEPENDS ${deps} ${argfile} ${ZIN_INSTALLER_CORE} ${ZIN_PERES} ${ZIN_INSTALLER_MANIFEST} ${ZIN_TOOLS_DIR}/sealexe.py
    COMMENT "installer ${fname}.exe")
  add_custom_target(${name} ALL DEPENDS "${out}")
  add_dependencies(${name} zininstaller_core_exe_kit zin_default_icon)
  if(P_DEPENDS)
    add_dependencies(${name} ${P_DEPENDS})
  endif()
endfunction()

# ---- the publisher's kit ----------------------------------------------------
# kit/: everything tools/package.sh needs to package a product on a machine
# without a compiler, CMake or the dependency sources: the installer and
# uninstaller cores, the Lua compiler (32-bit layout) and interpreter as static
# programs, the packaging command and its tools, the shipped scripts, the
# default skin's sources and icon. Its layout is the tree's, so the same
# packaging command runs in both.
set(ZIN_KIT_FILES tools/package.sh tools/peres.py tools/mkpayload.py tools/pkgconfig.lua tools/sealexe.py
    tools/mkmanifest.py lang/zh-CN.txt lang/en-US.txt
    tools/signpayload.py zininstaller/zininstaller.manifest skin/mkskin.py tools/uninstskin.py)
function(zin_kit_targets)
  set(outs "")
  file(GLOB_RECURSE skin_src2 RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/skin/src/*)
  file(GLOB scripts RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/scripts/*.lua ${PROJECT_SOURCE_DIR}/scripts/*.txt ${PROJECT_SOURCE_DIR}/scripts/*.in)
  foreach(f ${ZIN_KIT_FILES} ${skin_src2} ${scripts})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${f})
      continue()
    endif()
    set(dest ${ZIN_KIT}/${f})
    if(f STREQUAL "zininstaller/zininstaller.manifest")
      set(dest ${ZIN_KIT}/zininstaller.manifest)
    endif()
    add_custom_command(OUTPUT ${dest}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${f} ${dest}
      DEPENDS ${PROJECT_SOURCE_DIR}/${f})
    list(APPEND outs ${dest})
  endforeach()
  add_custom_command(OUTPUT ${ZIN_KIT}/README.md
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/tools/kit.md ${ZIN_KIT}/README.md
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/kit.md)
  # The interpreter that checks a configuration: every library but the compiler's main.
  file(GLOB lua_all ${LUA_DIR}/src/*.c)
  list(FILTER lua_all EXCLUDE REGEX "/luac\\.c$")
  file(WRITE "${CMAKE_BINARY_DIR}/gen/lua64/lua5.2-deb-multiarch.h" "#define DEB_HOST_MULTIARCH \"x86_64-linux-gnu\"\n")
  add_custom_command(OUTPUT ${ZIN_KIT}/bin/lua52
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIN_KIT}/bin
    COMMAND gcc -static -O2 -w -DLUA_COMPAT_ALL -DLUA_USE_POSIX -I${CMAKE_BINARY_DIR}/gen/lua64 -I${LUA_DIR}/src
            ${lua_all} -lm -o ${ZIN_KIT}/bin/lua52
    DEPENDS ${lua_all}
    COMMENT "kit: Lua interpreter")
  add_custom_command(OUTPUT ${ZIN_KIT}/bin/luac32
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIN_KIT}/bin
    COMMAND ${CMAKE_COMMAND} -E copy ${LUAC32} ${ZIN_KIT}/bin/luac32
    DEPENDS luac32 ${LUAC32})
  add_custom_target(zin_kit ALL DEPENDS ${outs} ${ZIN_KIT}/README.md ${ZIN_KIT}/bin/lua52 ${ZIN_KIT}/bin/luac32)
  add_dependencies(zin_kit zininstaller_core_exe_kit zin_uninstaller_core_kit zin_default_icon langtables_tool)
endfunction()
# After every folder: the uninstaller's code is defined in product/uninstaller.
cmake_language(DEFER CALL zin_add_core zin_uninstaller_core Uninstall zin_uninstaller_objects zinengine
                    zin_lean_runtime)
cmake_language(DEFER CALL zin_kit_targets)
