#!/usr/bin/env bash
# Packaging time of tools/package.sh beside makensis packaging the same payload
# (SetCompressor /SOLID lzma), in one run, on two payloads:
#   demo      the demo product (build/product/payload)
#   product   a 100 MB product-shaped payload with packed media
#             (tools/bench/mkbenchpayload.py --kind product, the demo's main
#             program added so that the demo's configuration fits it)
# For each, every round times makensis first and then our runs:
#   fresh        a new package build folder (packaging never compiles)
#   repeated     the same folder again, nothing changed
#   changed      the same folder, one program of the payload with a new time
#   fresh_signed, repeated_signed   the same with --sign-payload and a throwaway certificate
# Every figure is printed as the median of the rounds, in seconds and as the
# ratio ours / makensis of the same round.
#   ZIN_BUILD_DIR=build bash tools/bench/package_bench.sh [ROUNDS]   (default 3)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ZIN_BUILD="${ZIN_BUILD_DIR:-$root/build}"
rounds="${1:-3}"
command -v makensis >/dev/null || { echo "makensis missing (Debian package nsis)" >&2; exit 1; }
SRC="$ZIN_BUILD/product/payload"
CFG="$ZIN_BUILD/gen/scripts/global_var.lua"
if [[ ! -d $SRC || ! -f $CFG || ! -f $ZIN_BUILD/kit/core/Setup.exe ]]; then
  echo "building ..." >&2
  ZIN_BUILD_DIR="$ZIN_BUILD" bash "$root/tools/build.sh" >/dev/null
fi
B="$ZIN_BUILD/bench/package"
rm -rf "$B" && mkdir -p "$B/keys" "$B/out"
trap 'rm -rf "$B/keys" "$B"/pkg-*' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$B/keys/key.pem" -out "$B/keys/cert.pem" -days 2 \
  -subj "/CN=Bench Signing" -addext extendedKeyUsage=codeSigning >/dev/null 2>&1

# The payloads.
cp -a "$SRC" "$B/demo"
echo "making the product-shaped payload ..." >&2
python3 "$root/tools/bench/mkbenchpayload.py" "$B/gen" --kind product >/dev/null
mv "$B/gen/product/payload" "$B/product"
rm -rf "$B/gen"
cp -p "$SRC/Zelvo.exe" "$B/product/Zelvo.exe"

now() { date +%s.%N; }
elapsed() { local t0; t0=$(now); "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; echo "$(now) - $t0" | bc; }
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
names=(fresh repeated changed fresh_signed repeated_signed)
signopts=(--sign-cert "$B/keys/cert.pem" --sign-key "$B/keys/key.pem" --sign-payload)
for kind in demo product; do
  P="$B/$kind"
  stat=()
  [[ -f $P/qmstat.dll ]] && stat=(--stat-host 127.0.0.1)
  cat > "$B/$kind.nsi" <<NSI
Unicode true
SetCompressor /SOLID lzma
Name "Zelvo"
OutFile "$B/out/nsis-$kind.exe"
InstallDir "\$PROGRAMFILES\\Zelvo"
RequestExecutionLevel admin
Section
  SetOutPath "\$INSTDIR"
  File /r "$P/*"
SectionEnd
NSI
  ours() {  # ours BUILD OUT [options]
    local pb="$1" out="$2"; shift 2
    ZIN_PACKAGE_BUILD="$B/$pb" bash "$root/tools/package.sh" --payload "$P" --config "$CFG" \
      "${stat[@]}" --out "$B/out/$out" "$@"
  }
  declare -A t=()
  for ((r = 1; r <= rounds; r++)); do
    t[nsis,$r]=$(elapsed makensis -V1 "$B/$kind.nsi")
    rm -rf "$B/pkg-$kind"; t[fresh,$r]=$(elapsed ours "pkg-$kind" "$kind.exe")
    t[repeated,$r]=$(elapsed ours "pkg-$kind" "$kind.exe")
    touch "$P/Zelvo.exe"; t[changed,$r]=$(elapsed ours "pkg-$kind" "$kind.exe")
    rm -rf "$B/pkg-$kind-s"; t[fresh_signed,$r]=$(elapsed ours "pkg-$kind-s" "$kind-signed.exe" "${signopts[@]}")
    t[repeated_signed,$r]=$(elapsed ours "pkg-$kind-s" "$kind-signed.exe" "${signopts[@]}")
    echo "$kind round $r: nsis $(printf '%.2fs' "${t[nsis,$r]}") $(for n in "${names[@]}"; do printf '%s %.2fs  ' "$n" "${t[$n,$r]}"; done)" >&2
  done
  echo "== $kind payload: $(du -sb "$P" | cut -f1) bytes in $(find "$P" -type f | wc -l) files; $rounds rounds"
  printf '%-30s %10s %14s\n' "packaging" "median s" "ratio to NSIS"
  printf '%-30s %10.2f %14s\n' "makensis /SOLID lzma" "$(for ((r = 1; r <= rounds; r++)); do echo "${t[nsis,$r]}"; done | median)" "1.00"
  for n in "${names[@]}"; do
    med=$(for ((r = 1; r <= rounds; r++)); do echo "${t[$n,$r]}"; done | median)
    ratio=$(for ((r = 1; r <= rounds; r++)); do echo "${t[$n,$r]} / ${t[nsis,$r]}" | bc -l; done | median)
    printf '%-30s %10.2f %14.2f\n' "package.sh $n" "$med" "$ratio"
  done
  us=$(stat -c %s "$B/out/$kind.exe"); ns=$(stat -c %s "$B/out/nsis-$kind.exe")
  printf 'installer size: ours %d bytes, NSIS %d bytes, ratio %.3f\n' "$us" "$ns" "$(echo "$us / $ns" | bc -l)"
  unset t
done
