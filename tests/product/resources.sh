#!/usr/bin/env bash
# The resource-section writer that makes every installer from the prebuilt
# core: cases on the build's real programs (tests/product/resources.py).
source "$ZIN_SOURCE/tests/e2e/lib.sh"
out="$(scratch product-resources)"
python3 "$ZIN_SOURCE/tests/product/resources.py" "$ZIN_BUILD" "$ZIN_SOURCE" "$out" > "$out/cases.txt" 2>&1 ||
  fail "resource writer: $(grep -v '^ok' "$out/cases.txt" | head -5)"
check_contains "$out/cases.txt" "refused: signed program" "refusal cases ran"
finish
