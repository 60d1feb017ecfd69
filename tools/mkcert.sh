#!/usr/bin/env bash
# Makes the product's certificate (DER) with a throwaway key that is never kept.
#   mkcert.sh OUT.cer
set -euo pipefail
key="$(mktemp)"
trap 'rm -f "$key"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$key" -days 3650 \
  -subj '/CN=Zelvo Update Intermediate/O=Zelvo' -outform DER -out "$1" 2>/dev/null
