# Third-party libraries, compiled from the Debian source packages that
# tools/setup.sh unpacks into the cache folder.
set(ZIN_CACHE "$ENV{HOME}/.cache/zininstaller" CACHE PATH "dependency cache")
set(ZIN_SRC "${ZIN_CACHE}/src")

# zin_source_dir(<var> <package>): the unpacked source folder of a package.
function(zin_source_dir var pkg)
  file(GLOB dirs LIST_DIRECTORIES true "${ZIN_SRC}/${pkg}-[0-9]*")
  list(FILTER dirs EXCLUDE REGEX "\\.(tar|dsc|xz|gz)")
  list(SORT dirs)
  list(LENGTH dirs n)
  if(n EQUAL 0)
    message(FATAL_ERROR "source of ${pkg} not found in ${ZIN_SRC}: run tools/setup.sh")
  endif()
  list(GET dirs -1 d)
  set(${var} "${d}" PARENT_SCOPE)
endfunction()

# ---- Lua 5.2 -------------------------------------------------------------
zin_source_dir(LUA_DIR lua5.2)
set(LUA_CORE lapi lcode lctype ldebug ldo ldump lfunc lgc llex lmem lobject
    lopcodes lparser lstate lstring ltable ltm lundump lvm lzio
    lauxlib lbaselib lbitlib lcorolib ldblib liolib lmathlib loslib lstrlib
    ltablib loadlib linit)
set(LUA_SOURCES "")
foreach(f ${LUA_CORE})
  list(APPEND LUA_SOURCES "${LUA_DIR}/src/${f}.c")
endforeach()
# Debian's luaconf.h includes a multiarch header on non-Windows builds.
file(WRITE "${CMAKE_BINARY_DIR}/gen/lua/lua5.2-deb-multiarch.h"
     "#define DEB_HOST_MULTIARCH \"i386-linux-gnu\"\n")
add_library(lua52 STATIC ${LUA_SOURCES})
# Built as C++ so that script errors unwind host frames with their destructors.
set_source_files_properties(${LUA_SOURCES} PROPERTIES LANGUAGE CXX)
target_compile_definitions(lua52 PUBLIC LUA_COMPAT_ALL)
target_compile_options(lua52 PRIVATE -w)
target_include_directories(lua52 PUBLIC "${LUA_DIR}/src")

# The bytecode compiler for the build machine with the 32-bit layout of the
# target (int, size_t and Instruction of 4 bytes, double numbers); static, so
# that the publisher's kit runs it on a machine without 32-bit libraries.
set(LUAC32 "${CMAKE_BINARY_DIR}/host/luac52")
set(LUAC_SOURCES "")
foreach(f ${LUA_CORE} luac)
  list(APPEND LUAC_SOURCES "${LUA_DIR}/src/${f}.c")
endforeach()
list(REMOVE_ITEM LUAC_SOURCES "${LUA_DIR}/src/linit.c" "${LUA_DIR}/src/loadlib.c")
list(APPEND LUAC_SOURCES "${LUA_DIR}/src/linit.c" "${LUA_DIR}/src/loadlib.c")
add_custom_command(OUTPUT "${LUAC32}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/host"
  COMMAND gcc -m32 -static -O2 -w -DLUA_COMPAT_ALL -DLUA_USE_POSIX
          -I${CMAKE_BINARY_DIR}/gen/lua -I${LUA_DIR}/src ${LUAC_SOURCES} -lm -o "${LUAC32}"
  DEPENDS ${LUAC_SOURCES}
  COMMENT "host luac (32-bit layout)")
add_custom_target(luac32 DEPENDS "${LUAC32}")
target_include_directories(lua52 PUBLIC "${CMAKE_BINARY_DIR}/gen/lua")

# ---- fmt + spdlog --------------------------------------------------------
zin_source_dir(FMT_DIR fmtlib)
add_library(fmt_static STATIC "${FMT_DIR}/src/format.cc" "${FMT_DIR}/src/os.cc")
target_include_directories(fmt_static SYSTEM PUBLIC "${FMT_DIR}/include")
target_compile_options(fmt_static PRIVATE -w)

zin_source_dir(SPDLOG_DIR spdlog)
file(GLOB SPDLOG_SOURCES "${SPDLOG_DIR}/src/*.cpp")
add_library(spdlog_static STATIC ${SPDLOG_SOURCES})
target_include_directories(spdlog_static SYSTEM PUBLIC "${SPDLOG_DIR}/include")
target_compile_definitions(spdlog_static PUBLIC SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL
  SPDLOG_WCHAR_FILENAMES SPDLOG_WCHAR_SUPPORT)
target_compile_options(spdlog_static PRIVATE -w)
target_link_libraries(spdlog_static PUBLIC fmt_static)

# ---- further libraries: one cmake/deps-<name>.cmake each -----------------
file(GLOB ZIN_DEP_FILES "${CMAKE_CURRENT_LIST_DIR}/deps-*.cmake")
list(SORT ZIN_DEP_FILES)
foreach(f ${ZIN_DEP_FILES})
  include(${f})
endforeach()

# ---- GoogleTest ------------------------------------------------------------
if(ZIN_BUILD_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
