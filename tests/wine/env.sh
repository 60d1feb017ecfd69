# Environment of the test Wine prefixes. Sourced by the scripts beside it.
# ZIN_BUILD: the build folder (mapped as drive D: inside the prefixes).
: "${ZIN_BUILD:?ZIN_BUILD must name the build folder}"
# ZIN_WINEDEBUG: Wine's debug channels for one command (a test keeping its error lines).
export WINEDEBUG="${ZIN_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
# ZIN_WINEARCH: win32 for a 32-bit system's prefix (made by mkprefix.sh).
export WINEARCH="${ZIN_WINEARCH:-win64}"
# ZIN_PREFIX_KIND: null (headless, Wine's null graphics driver), x11 (Xvfb), or
# stock (Xvfb, like a user's machine: default locale, no font replacement).
ZIN_PREFIX_KIND="${ZIN_PREFIX_KIND:-null}"
if [[ $ZIN_PREFIX_KIND == stock ]]; then
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
else
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
fi
export WINEPREFIX="${WINEPREFIX:-$ZIN_BUILD/wine/$ZIN_PREFIX_KIND}"
if [[ $ZIN_PREFIX_KIND == x11 || $ZIN_PREFIX_KIND == stock ]]; then
  export DISPLAY="${ZIN_DISPLAY:-:99}"
else
  unset DISPLAY
fi
