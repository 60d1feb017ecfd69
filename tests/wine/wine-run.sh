#!/usr/bin/env bash
# Runs a Windows program of the build inside a test prefix:
#   wine-run.sh PROGRAM.exe [ARGS...]
# The exit code is the program's.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ -z ${ZIN_BUILD:-} ]]; then
  # Called by CTest as the cross-compiling emulator: the build folder holds CTestTestfile.cmake.
  d="$PWD"
  while [[ $d != / && ! -f $d/CMakeCache.txt ]]; do d="$(dirname "$d")"; done
  export ZIN_BUILD="$d"
fi
source "$here/env.sh"
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "wine-run: prefix $WINEPREFIX missing; run tests/wine/mkprefix.sh" >&2
  exit 125
fi
exec wine "$@"
