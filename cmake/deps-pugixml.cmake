# ---- pugixml: the skin layout XML -----------------------------------------
zin_source_dir(PUGIXML_DIR pugixml)
add_library(pugixml_static STATIC "${PUGIXML_DIR}/src/pugixml.cpp")
target_include_directories(pugixml_static SYSTEM PUBLIC "${PUGIXML_DIR}/src")
# No STL interfaces: nothing reads or writes the XML through streams, which
# would link the C++ library's iostreams and locale facets.
target_compile_definitions(pugixml_static PUBLIC PUGIXML_WCHAR_MODE PUGIXML_NO_EXCEPTIONS PUGIXML_NO_STL)
target_compile_options(pugixml_static PRIVATE -w)
