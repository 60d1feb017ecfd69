# Source lists shared by the cross build and the native fuzz build
# (tests/fuzz/CMakeLists.txt), so both compile the same files.

# The LZMA SDK's 7z decoder: files of the C/ folder of the 7zip source package.
set(ZIN_LZMA_SDK_FILES 7zAlloc 7zArcIn 7zBuf 7zCrc 7zCrcOpt 7zDec 7zFile 7zStream Bcj2 Bra Bra86
    BraIA64 CpuArch Delta Lzma2Dec LzmaDec)

# Pure logic, no Win32 calls; paths relative to the repository root.
set(ZIN_BASE_PORTABLE_SOURCES
  utility/base/portable/boxanswer.cpp utility/base/portable/commandline.cpp
  utility/base/portable/deleteguard.cpp utility/base/portable/installpath.cpp
  utility/base/portable/installjournal.cpp utility/base/portable/installrecord.cpp
  utility/base/portable/recordformat.cpp utility/base/portable/regdata.cpp
  utility/base/portable/programfilesdrive.cpp utility/base/portable/sealcheck.cpp
  utility/base/portable/undosteps.cpp utility/base/portable/adminrights.cpp
  utility/base/portable/langtable.cpp utility/base/portable/langchoice.cpp)
set(ZIN_SKIN_PORTABLE_SOURCES
  skinui/portable/imagestring.cpp skinui/portable/layoutmath.cpp skinui/portable/layoutxml.cpp
  skinui/portable/raster.cpp skinui/portable/zipreader.cpp)
set(ZIN_ENGINE_PORTABLE_SOURCES utility/zinscriptengine/portable7z.cpp)
set(ZIN_PORTABLE_SOURCES
  ${ZIN_BASE_PORTABLE_SOURCES} ${ZIN_SKIN_PORTABLE_SOURCES} ${ZIN_ENGINE_PORTABLE_SOURCES})
