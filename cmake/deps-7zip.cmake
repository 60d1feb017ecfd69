# ---- LZMA SDK 7z decoder (C folder of the 7zip source package) -------------
zin_source_dir(SEVENZIP_DIR 7zip)
set(SEVENZIP_C "${SEVENZIP_DIR}/C")
list(TRANSFORM ZIN_LZMA_SDK_FILES PREPEND "${SEVENZIP_C}/" OUTPUT_VARIABLE SEVENZIP_SOURCES)
list(TRANSFORM SEVENZIP_SOURCES APPEND ".c")
add_library(lzma7z STATIC ${SEVENZIP_SOURCES})
# Single-threaded decoder; no large pages.
target_compile_definitions(lzma7z PUBLIC Z7_ST Z7_NO_LARGE_PAGES)
target_compile_options(lzma7z PRIVATE -O2 -w)
target_include_directories(lzma7z SYSTEM PUBLIC "${SEVENZIP_C}")
