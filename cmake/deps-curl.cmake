# ---- libcurl: HTTP(S) posts, Schannel TLS ----------------------------------
# Built once per build folder as its own CMake project (its configure checks
# take a while); later builds only check its stamps. The options are part of
# the configure command, so changing one here rebuilds curl, nothing else does.
include(ExternalProject)
zin_source_dir(CURL_DIR curl)
set(CURL_BUILD_DIR "${CMAKE_BINARY_DIR}/deps/curl")
set(CURL_LIBRARY_FILE "${CURL_BUILD_DIR}/lib/libcurl.a")

set(_curl_launcher "")
if(CMAKE_C_COMPILER_LAUNCHER)
  set(_curl_launcher "-DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}")
endif()
set(_curl_build_type Release)
if(CMAKE_BUILD_TYPE)
  set(_curl_build_type ${CMAKE_BUILD_TYPE})
endif()

ExternalProject_Add(curl_ep
  SOURCE_DIR "${CURL_DIR}"
  BINARY_DIR "${CURL_BUILD_DIR}"
  PREFIX "${CMAKE_BINARY_DIR}/deps/curl-ep"
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=${_curl_build_type}
    ${_curl_launcher}
    "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections -w"
    "-DCMAKE_C_FLAGS_RELEASE=${CMAKE_C_FLAGS_RELEASE}"
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
    -DCURL_ENABLE_EXPORT_TARGET=OFF -DPICKY_COMPILER=OFF
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_WINDOWS_SSPI=ON
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON
    -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBPSL=OFF
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF
    # No zlib: nothing asks for compressed responses, and no zlib1.dll import.
    -DCURL_ZLIB=OFF
    -DCURL_TARGET_WINDOWS_VERSION=0x0601
    # HTTP(S) posts only: no other protocol, no forms, no DNS over HTTPS,
    # no .netrc, no progress meter, no authentication, cookies, HSTS or
    # alt-svc caches (the client sets none of them; proxies stay).
    -DHTTP_ONLY=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_NETRC=ON
    -DCURL_DISABLE_PROGRESS_METER=ON -DCURL_DISABLE_GETOPTIONS=ON -DCURL_DISABLE_ALTSVC=ON
    -DCURL_DISABLE_HTTP_AUTH=ON -DCURL_DISABLE_CRYPTO_AUTH=ON -DCURL_DISABLE_NTLM=ON
    -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_HSTS=ON
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target libcurl
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS "${CURL_LIBRARY_FILE}"
  LOG_CONFIGURE ON
  LOG_BUILD ON
  LOG_OUTPUT_ON_FAILURE ON)

# Consumers link curl_static. crypt32 and bcrypt are no KnownDLLs: whoever
# links curl_static also delay-loads them (zin_delay_import, see vybase).
add_library(curl_static INTERFACE)
add_dependencies(curl_static curl_ep)
target_include_directories(curl_static SYSTEM INTERFACE "${CURL_DIR}/include")
target_compile_definitions(curl_static INTERFACE CURL_STATICLIB)
target_link_libraries(curl_static INTERFACE "${CURL_LIBRARY_FILE}" ws2_32 advapi32)
