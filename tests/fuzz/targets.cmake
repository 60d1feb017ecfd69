# The fuzz targets: fuzz_<name>.cpp, corpus/<name>/ (and corpus/<name>.dict).
set(ZIN_FUZZ_TARGETS commandline recordformat regdata deleteguard zipreader imagestring
    layoutmath raster layoutxml extract7z installpath langtable)
