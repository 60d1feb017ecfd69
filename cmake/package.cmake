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
# PRODUCT_NAME, COMPANY and COPYRIGHT go into the version resource's texts.
# STAT_LIB_SHA256 records the only statistics library the installer may load;
# without it the installer loads none.
find_program(ZIN_7ZZ 7zz REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZIN_TOOLS_DIR ${PROJECT_SOURCE_DIR}/tools)
include(${CMAKE_CURRENT_LIST_DIR}/sha256.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/versioninfo.cmake)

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
  cmake_parse_arguments(P "" "CONFIG;INSTALL_SCRIPT;UNINSTALL_SCRIPT;PAYLOAD_DIR;PAYLOAD_STAMP;PAYLOAD_7Z;SKIN_ZIP;ICON;VERSION;OUTPUT_DIR;OUTPUT_NAME;STAT_LIB_SHA256;PRODUCT_NAME;COMPANY;COPYRIGHT"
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
  string(REPLACE ";" "." vdot "${vparts}")

  # Texts the product gave; the two versions always.
  set(vtexts "")
  foreach(kv "CompanyName;P_COMPANY" "FileDescription;P_PRODUCT_NAME" "LegalCopyright;P_COPYRIGHT"
             "ProductName;P_PRODUCT_NAME")
    list(GET kv 0 k)
    list(GET kv 1 v)
    if(NOT "${${v}}" STREQUAL "")
      zin_version_value(vtexts ${k} "${${v}}")
    endif()
  endforeach()
  set(vlines "${vtexts}")
  zin_version_value(vlines FileVersion "${vdot}")
  zin_version_value(vlines ProductVersion "${vdot}")
  zin_versioninfo(vinfo ${vdot} VFT_APP "${vlines}")
  set(rc "${CMAKE_BINARY_DIR}/gen/${name}/${name}.rc")
  file(WRITE "${rc}.in" "#include <windows.h>\n1 24 \"${ZIN_INSTALLER_MANIFEST}\"\n${rc_lines}\n${vinfo}")
  configure_file("${rc}.in" "${rc}" COPYONLY)
  add_executable(${name} WIN32 "${rc}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${deps};${ZIN_INSTALLER_MANIFEST}")
  if(vtexts)
    set_source_files_properties("${rc}" PROPERTIES COMPILE_OPTIONS "-c65001")
  endif()
  target_link_libraries(${name} PRIVATE zininstaller_core)
  # Sections page-aligned in the file: the loader can then map the payload
  # resource instead of reading all of it into memory at start, and the
  # extraction reads it from the file without growing the working set.
  target_link_options(${name} PRIVATE -municode -mwindows -Wl,--file-alignment,0x1000)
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

# ---- a publisher's installer, made by tools/package.sh ----------------------
# package.sh checks the inputs and writes ZIN_PACKAGE_VALUES (PKG_... settings);
# it builds package_uninstaller, stages the payload with it, then builds
# package_installer. Nothing of the demo product goes in unless given.
set(ZIN_PACKAGE_VALUES "" CACHE FILEPATH "tools/package.sh: the publisher's settings")
function(zin_package_targets)
  include(${ZIN_PACKAGE_VALUES})
  set(W ${CMAKE_BINARY_DIR}/publisher)
  set(opts "")
  # Our skin, with the publisher's product name, icon and skin inputs.
  set(skin "${PKG_SKIN}")
  if(NOT skin)
    set(skin ${W}/skin/skin.zip)
    set(src ${PROJECT_SOURCE_DIR}/skin/src)
    file(GLOB_RECURSE skin_src CONFIGURE_DEPENDS ${src}/*)
    set(mark "${PKG_ICON}")
    set(mark_dep "")
    if(NOT mark)
      set(mark "${CMAKE_BINARY_DIR}/gen/zininstaller.ico")
      set(mark_dep zin_default_icon)
    endif()
    # Remade when the texts change, not for every other setting.
    file(WRITE ${W}/skin/texts.txt.in "${PKG_PRODUCT_NAME}\n${mark}\n")
    configure_file(${W}/skin/texts.txt.in ${W}/skin/texts.txt COPYONLY)
    add_custom_command(OUTPUT ${skin}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/skin/mkskin.py --src ${src} --work ${W}/skin/work
              --zip ${skin} --ico ${W}/skin/unused.ico --name "${PKG_PRODUCT_NAME}"
              --mark "${mark}" --inputs "${PKG_SKIN_INPUTS}"
      DEPENDS ${skin_src} ${PROJECT_SOURCE_DIR}/skin/mkskin.py ${W}/skin/texts.txt "${mark}" "${PKG_SKIN_INPUTS}"
              ${mark_dep}
      COMMENT "skin package of the product")
  endif()
  list(APPEND opts SKIN_ZIP ${skin})
  if(PKG_ICON)
    list(APPEND opts ICON ${PKG_ICON})
  endif()
  if(PKG_STAT_LIB_SHA256)
    list(APPEND opts STAT_LIB_SHA256 ${PKG_STAT_LIB_SHA256})
  endif()
  zin_add_installer(package_installer CONFIG ${PKG_CONFIG}
    INSTALL_SCRIPT ${PKG_INSTALL} UNINSTALL_SCRIPT ${PKG_UNINSTALL}
    PAYLOAD_DIR ${PKG_PAYLOAD} PAYLOAD_STAMP ${PKG_STAMP} VERSION ${PKG_VERSION} ${opts}
    OUTPUT_DIR ${W} OUTPUT_NAME ${PKG_OUTPUT_NAME}
    PRODUCT_NAME "${PKG_PRODUCT_NAME}" COMPANY "${PKG_COMPANY}" COPYRIGHT "${PKG_COPYRIGHT}")

  # Uninstall.exe with the product's icon and version information.
  set(icon "${PKG_ICON}")
  if(NOT icon)
    set(icon "${CMAKE_BINARY_DIR}/gen/zininstaller.ico")
  endif()
  set(texts "")
  zin_version_value(texts CompanyName "${PKG_COMPANY}")
  zin_version_value(texts FileDescription "${PKG_PRODUCT_NAME} 卸载程序")
  zin_version_value(texts FileVersion "${PKG_VERSION}")
  zin_version_value(texts LegalCopyright "${PKG_COPYRIGHT}")
  zin_version_value(texts OriginalFilename "Uninstall.exe")
  zin_version_value(texts ProductName "${PKG_PRODUCT_NAME}")
  zin_version_value(texts ProductVersion "${PKG_VERSION}")
  zin_versioninfo(vinfo ${PKG_VERSION} VFT_APP "${texts}")
  set(rc ${W}/uninstaller/uninstaller.rc)
  file(WRITE ${rc}.in "#include <windows.h>\n1 24 \"${ZIN_INSTALLER_MANIFEST}\"\n1 ICON \"${icon}\"\n${vinfo}")
  configure_file(${rc}.in ${rc} COPYONLY)
  add_executable(package_uninstaller WIN32 ${rc})
  target_link_libraries(package_uninstaller PRIVATE zin_uninstaller_objects zinengine)
  target_link_options(package_uninstaller PRIVATE -municode -mwindows)
  set_source_files_properties(${rc} PROPERTIES COMPILE_OPTIONS "-c65001"
                              OBJECT_DEPENDS "${icon};${ZIN_INSTALLER_MANIFEST}")
  set_target_properties(package_uninstaller PROPERTIES OUTPUT_NAME Uninstall
                        RUNTIME_OUTPUT_DIRECTORY ${W}/uninstaller)
  if(NOT PKG_ICON)
    add_dependencies(package_uninstaller zin_default_icon)
  endif()
endfunction()
if(ZIN_PACKAGE_VALUES)
  cmake_language(DEFER CALL zin_package_targets)
endif()
