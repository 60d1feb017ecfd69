#!/usr/bin/env bash
# Damaged payload resources, a few seeded trials (tools/corrupt_payload.py runs 100).
source "$ZIN_SOURCE/tests/harden/lib.sh"
source "$ZIN_SOURCE/tests/install/zelvo.sh"
S="$(scratch harden_corrupt)"
harden_prefix
zelvo_netsh_standin
# The sealed installer refuses a damaged copy of itself; sealed again after
# the damage (a payload damaged before packaging), the decoder meets it.
python3 "$ZIN_SOURCE/tools/corrupt_payload.py" --seed "${1:-1}" --trials 2 --out "$S" \
  || fail "damaged installer findings"
python3 "$ZIN_SOURCE/tools/corrupt_payload.py" --seed "${1:-1}" --trials "${2:-4}" --out "$S" --reseal \
  || fail "damaged payload findings"
harden_stop
finish
