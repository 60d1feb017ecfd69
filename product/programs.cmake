# The demo product's programs and DLLs, and its payload folder.
set(ZELVO_BIN ${CMAKE_BINARY_DIR}/product/bin)
file(MAKE_DIRECTORY ${ZELVO_BIN}/shell)

function(zelvo_program target name src)
  add_executable(${target} WIN32 ${src})
  target_link_options(${target} PRIVATE -municode -mwindows)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${ZELVO_BIN})
endfunction()
# Version information (and an icon) for a program or DLL, from the product's
# configuration: ProductVersion = global_version.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/global_var.lua.in _vline REGEX "^global_version *=")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+" ZELVO_VERSION "${_vline}")
function(zelvo_version_rc var target file description)
  cmake_parse_arguments(V "" "ICON" "" ${ARGN})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/rc/${target}.rc)
  set(ftype VFT_APP)
  if(file MATCHES "\\.dll$")
    set(ftype VFT_DLL)
  endif()
  set(body "#include <windows.h>\n")
  if(V_ICON)
    string(APPEND body "1 ICON \"${V_ICON}\"\n")
  endif()
  set(values "")
  zin_version_value(values CompanyName "Zelvo 软件工作室")
  zin_version_value(values FileDescription "${description}")
  zin_version_value(values FileVersion "${ZELVO_VERSION}")
  zin_version_value(values OriginalFilename "${file}")
  zin_version_value(values ProductName "Zelvo 看图")
  zin_version_value(values ProductVersion "${ZELVO_VERSION}")
  zin_versioninfo(vinfo ${ZELVO_VERSION} ${ftype} "${values}")
  string(APPEND body "${vinfo}")
  file(WRITE ${rc}.in "${body}")
  configure_file(${rc}.in ${rc} COPYONLY)
  set(${var} ${rc} PARENT_SCOPE)
endfunction()
function(zelvo_version_resource target file description)
  cmake_parse_arguments(V "" "ICON" "" ${ARGN})
  zelvo_version_rc(rc ${target} ${file} "${description}" ${ARGN})
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES COMPILE_OPTIONS "-c65001")
  if(V_ICON)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${V_ICON})
  endif()
endfunction()
# The header-only owners and Win32 helpers of utility/base (winhandles.h,
# win32util.h); the product links none of the installer's libraries.
set(ZELVO_BASE_INCLUDE ${PROJECT_SOURCE_DIR}/utility/base)
# The product's icon: the one of the skin package.
set(ZELVO_ICON ${CMAKE_BINARY_DIR}/skin/zelvo.ico)

zelvo_program(zelvo_main Zelvo ${CMAKE_CURRENT_SOURCE_DIR}/zelvo/main.cpp)
zelvo_version_resource(zelvo_main Zelvo.exe "Zelvo 看图" ICON ${ZELVO_ICON})
add_dependencies(zelvo_main skin_package)
target_include_directories(zelvo_main PRIVATE ${ZELVO_BASE_INCLUDE})
target_link_libraries(zelvo_main PRIVATE shell32 advapi32)
zelvo_program(zelvo_sync ZelvoSync ${CMAKE_CURRENT_SOURCE_DIR}/zelvosync/main.cpp)
zelvo_version_resource(zelvo_sync ZelvoSync.exe "Zelvo 同步助手" ICON ${ZELVO_ICON})
add_dependencies(zelvo_sync skin_package)
zelvo_program(zelvo_service ZelvoService ${CMAKE_CURRENT_SOURCE_DIR}/service/main.cpp)
target_include_directories(zelvo_service PRIVATE ${ZELVO_BASE_INCLUDE})
target_link_libraries(zelvo_service PRIVATE advapi32 shell32)
zelvo_version_resource(zelvo_service ZelvoService.exe "Zelvo 看图服务")

# func_helper.dll (32-bit, stdcall exports undecorated).
add_library(zelvo_funchelper SHARED ${CMAKE_CURRENT_SOURCE_DIR}/funchelper/funchelper.cpp)
set_target_properties(zelvo_funchelper PROPERTIES OUTPUT_NAME func_helper PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${ZELVO_BIN})
target_link_options(zelvo_funchelper PRIVATE -Wl,--kill-at)
target_include_directories(zelvo_funchelper PRIVATE ${ZELVO_BASE_INCLUDE})
target_link_libraries(zelvo_funchelper PRIVATE ole32 shell32 advapi32 uuid)
zin_delay_import(zelvo_funchelper crypt32.dll)
zelvo_version_resource(zelvo_funchelper func_helper.dll "Zelvo 看图安装助手")

# The 32-bit shell extension, built like the other targets.
add_library(zelvo_shellext32 SHARED ${CMAKE_CURRENT_SOURCE_DIR}/shellext/shellext.cpp)
set_target_properties(zelvo_shellext32 PROPERTIES OUTPUT_NAME IShellExtZelvo PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${ZELVO_BIN})
zelvo_version_resource(zelvo_shellext32 IShellExtZelvo.dll "Zelvo 看图右键菜单")
# Each build of the shell extension gets its class id and names from a header.
function(zelvo_shellext_header var name clsid handler main_rel)
  set(h ${CMAKE_CURRENT_BINARY_DIR}/shellext_${name}.h)
  file(WRITE ${h}.in "#define ZELVO_CLSID_STR L\"${clsid}\"\n#define ZELVO_HANDLER_NAME L\"${handler}\"\n#define ZELVO_MAIN_RELATIVE L\"${main_rel}\"\n")
  configure_file(${h}.in ${h} COPYONLY)
  set(${var} ${h} PARENT_SCOPE)
endfunction()
zelvo_shellext_header(h32 IShellExtZelvo "{6C1B8E52-4D3A-4F0B-9E47-2A8D5C7F1B31}" ZelvoShellExt "Zelvo.exe")
target_compile_options(zelvo_shellext32 PRIVATE -include ${h32})
target_link_options(zelvo_shellext32 PRIVATE -Wl,--kill-at)
target_include_directories(zelvo_shellext32 PRIVATE ${ZELVO_BASE_INCLUDE})
target_link_libraries(zelvo_shellext32 PRIVATE ole32 shell32 shlwapi advapi32 uuid)

# The two 64-bit DLLs, built with the x86_64 compiler.
find_program(ZIN_CXX64 x86_64-w64-mingw32-g++-posix REQUIRED)
find_program(ZIN_WINDRES64 x86_64-w64-mingw32-windres REQUIRED)
function(zelvo_shellext64 out clsid handler main_rel)
  set(o ${ZELVO_BIN}/${out})
  get_filename_component(stem ${out} NAME_WE)
  zelvo_shellext_header(h ${stem} "${clsid}" "${handler}" "${main_rel}")
  get_filename_component(fname ${out} NAME)
  zelvo_version_rc(rc ${stem} ${fname} "Zelvo 看图右键菜单 (64 位)")
  set(res ${CMAKE_CURRENT_BINARY_DIR}/rc/${stem}.res.o)
  add_custom_command(OUTPUT ${res}
    COMMAND ${ZIN_WINDRES64} -c 65001 -O coff -i ${rc} -o ${res}
    DEPENDS ${rc}
    COMMENT "64-bit resources of ${out}")
  add_custom_command(OUTPUT ${o}
    COMMAND ${ZIN_CXX64} -O2 -shared -static -s -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0601
            -include ${h} -I${ZELVO_BASE_INCLUDE} -Wl,--no-insert-timestamp -Wl,--disable-auto-image-base
            ${CMAKE_CURRENT_SOURCE_DIR}/shellext/shellext.cpp ${res}
            -lole32 -lshell32 -lshlwapi -ladvapi32 -luuid -o ${o}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shellext/shellext.cpp ${h} ${res}
            ${ZELVO_BASE_INCLUDE}/winhandles.h ${ZELVO_BASE_INCLUDE}/scope.h
    COMMENT "64-bit ${out}")
  set(ZELVO_SHELLEXT64 ${ZELVO_SHELLEXT64} ${o} PARENT_SCOPE)
endfunction()
zelvo_shellext64(IShellExtZelvo64.dll "{8F2D4A61-3B7C-4E19-A5D2-6C0E9B4F7A52}" ZelvoShellExt64 "Zelvo.exe")
zelvo_shellext64(shell/ZelvoShell.dll "{A3E5C7B9-1D2F-4A6B-8C0E-4F6A8B2C9D73}" ZelvoShell "..\\\\Zelvo.exe")
add_custom_target(zelvo_shellext64 DEPENDS ${ZELVO_SHELLEXT64})

# The product's certificate (DER; its throwaway key is never kept). Made once
# per machine in the dependency cache, so that every build folder ships the same
# file and builds stay byte-identical; ZELVO_CERT_FILE names one of your own.
set(ZELVO_CERT_FILE "" CACHE FILEPATH "certificate shipped as http.cer (empty: made once in the cache folder)")
if(ZELVO_CERT_FILE)
  set(_cert_src ${ZELVO_CERT_FILE})
else()
  set(_cert_src ${ZIN_CACHE}/product/http.cer)
  file(MAKE_DIRECTORY ${ZIN_CACHE}/product)
  file(LOCK ${ZIN_CACHE}/product/http.cer.lock)
  if(NOT EXISTS ${_cert_src})
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/tools/mkcert.sh ${_cert_src}.tmp RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "tools/mkcert.sh failed (${_rc}): is openssl installed?")
    endif()
    file(RENAME ${_cert_src}.tmp ${_cert_src})
  endif()
  file(LOCK ${ZIN_CACHE}/product/http.cer.lock RELEASE)
endif()
set(ZELVO_CERT ${ZELVO_BIN}/http.cer)
add_custom_command(OUTPUT ${ZELVO_CERT}
  COMMAND ${CMAKE_COMMAND} -E copy ${_cert_src} ${ZELVO_CERT}
  DEPENDS ${_cert_src}
  COMMENT "product certificate")

# The payload folder: every file of the product, with fixed times.
set(ZELVO_PAYLOAD ${CMAKE_BINARY_DIR}/product/payload CACHE INTERNAL "")
set(ZELVO_PAYLOAD_STAMP ${CMAKE_BINARY_DIR}/product/payload.stamp CACHE INTERNAL "")
set(ZELVO_FILES
  $<TARGET_FILE:zelvo_main> $<TARGET_FILE:zelvo_sync> $<TARGET_FILE:zelvo_service>
  $<TARGET_FILE:zelvo_uninstaller> $<TARGET_FILE:zelvo_funchelper> $<TARGET_FILE:zelvo_shellext32>
  ${ZELVO_BIN}/IShellExtZelvo64.dll ${ZELVO_CERT})
if(TARGET qmstat)
  list(APPEND ZELVO_FILES $<TARGET_FILE:qmstat>)
endif()
if(TARGET udp_qm)
  list(APPEND ZELVO_FILES $<TARGET_FILE:udp_qm>)
endif()
add_custom_command(OUTPUT ${ZELVO_PAYLOAD_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZELVO_PAYLOAD}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVO_PAYLOAD}/shell
  COMMAND ${CMAKE_COMMAND} -E copy ${ZELVO_FILES} ${ZELVO_PAYLOAD}/
  COMMAND ${CMAKE_COMMAND} -E copy ${ZELVO_BIN}/shell/ZelvoShell.dll ${ZELVO_PAYLOAD}/shell/
  COMMAND find ${ZELVO_PAYLOAD} -exec touch -h -d "2026-01-01 00:00:00 UTC" {} +
  COMMAND ${CMAKE_COMMAND} -E touch ${ZELVO_PAYLOAD_STAMP}
  DEPENDS ${ZELVO_FILES} ${ZELVO_SHELLEXT64}
  COMMENT "product payload folder")
add_custom_target(zelvo_payload ALL DEPENDS ${ZELVO_PAYLOAD_STAMP})
