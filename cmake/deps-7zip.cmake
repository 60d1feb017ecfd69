# ---- LZMA SDK 7z decoder (C folder of the 7zip source package) -------------
zin_source_dir(SEVENZIP_DIR 7zip)
set(SEVENZIP_C "${SEVENZIP_DIR}/C")
set(SEVENZIP_SOURCES "")
foreach(f 7zAlloc 7zArcIn 7zBuf 7zCrc 7zCrcOpt 7zDec 7zFile 7zStream Bcj2 Bra Bra86
          BraIA64 CpuArch Delta Lzma2Dec LzmaDec)
  list(APPEND SEVENZIP_SOURCES "${SEVENZIP_C}/${f}.c")
endforeach()
add_library(lzma7z STATIC ${SEVENZIP_SOURCES})
# Single-threaded decoder; no large pages.
target_compile_definitions(lzma7z PUBLIC Z7_ST Z7_NO_LARGE_PAGES)
target_compile_options(lzma7z PRIVATE -O2 -w)
target_include_directories(lzma7z SYSTEM PUBLIC "${SEVENZIP_C}")
