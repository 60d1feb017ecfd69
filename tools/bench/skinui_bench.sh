#!/usr/bin/env bash
# Skinned-window figures: layout build from the package, first paint, a full
# repaint and a hover repaint (BtnInstall entering/leaving its hot state), at
# 100 % and 200 %, through skinshot's off-screen paint pass under Wine.
#   ZIN_BUILD=build-dir bash tools/bench/skinui_bench.sh
set -euo pipefail
: "${ZIN_BUILD:?set ZIN_BUILD to the build folder}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$ZIN_BUILD/skinui-shots"
mkdir -p "$out"
for s in 100 200; do
  for run in 1 2 3; do
    bash "$root/tests/wine/wine-run.sh" 'D:\tests\skinshot.exe' 'D:\skin\skin.zip' 0 "$s" \
      "D:\\skinui-shots\\bench-$s.png" --bench | tr -d '\r' | grep '^scale='
  done
done
