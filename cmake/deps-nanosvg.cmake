# ---- nanosvg: parser and rasteriser of the skin's SVG images (header-only) --
zin_source_dir(NANOSVG_DIR nanosvg)
add_library(nanosvg INTERFACE)
target_include_directories(nanosvg SYSTEM INTERFACE "${NANOSVG_DIR}/src")
