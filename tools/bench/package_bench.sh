#!/usr/bin/env bash
# Packaging time of the demo product with tools/package.sh beside makensis
# packaging the same payload (SetCompressor /SOLID lzma), in one run:
#   cold      a new package build folder (the compiler cache stays warm)
#   warm      the same folder again, nothing changed
#   changed   the same folder, one program of the payload rebuilt (new time)
#   signed    the same two with Authenticode signing (throwaway certificate)
# Each round times makensis first and then our four runs; every figure is
# printed as the median of the rounds' ratios ours / makensis.
#   ZIN_BUILD_DIR=build bash tools/bench/package_bench.sh [ROUNDS]   (default 3)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ZIN_BUILD="${ZIN_BUILD_DIR:-$root/build}"
rounds="${1:-3}"
command -v makensis >/dev/null || { echo "makensis missing (Debian package nsis)" >&2; exit 1; }
SRC="$ZIN_BUILD/product/payload"
CFG="$ZIN_BUILD/gen/scripts/global_var.lua"
if [[ ! -d $SRC || ! -f $CFG ]]; then
  echo "building the demo product ..." >&2
  ZIN_BUILD_DIR="$ZIN_BUILD" bash "$root/tools/build.sh" >/dev/null
fi
B="$ZIN_BUILD/bench/package"
rm -rf "$B" && mkdir -p "$B/keys" "$B/out"
P="$B/payload"
cp -a "$SRC" "$P"
trap 'rm -rf "$B/keys" "$B/pkg"' EXIT

# A throwaway code-signing certificate.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$B/keys/key.pem" -out "$B/keys/cert.pem" -days 2 \
  -subj "/CN=Bench Signing" -addext extendedKeyUsage=codeSigning >/dev/null 2>&1

cat > "$B/bench.nsi" <<NSI
Unicode true
SetCompressor /SOLID lzma
Name "Zelvo"
OutFile "$B/out/NsisSetup.exe"
InstallDir "\$PROGRAMFILES\\Zelvo"
RequestExecutionLevel admin
Section
  SetOutPath "\$INSTDIR"
  File /r "$P/*"
SectionEnd
NSI

now() { date +%s.%N; }
elapsed() { local t0; t0=$(now); "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; echo "$(now) - $t0" | bc; }
ours() {  # ours OUT [options]
  local out="$1"; shift
  ZIN_PACKAGE_BUILD="$B/pkg" bash "$root/tools/package.sh" --payload "$P" --config "$CFG" \
    --stat-host 127.0.0.1 --out "$B/out/$out" "$@"
}
signopts=(--sign-cert "$B/keys/cert.pem" --sign-key "$B/keys/key.pem")
declare -A t=()
names=(nsis cold warm changed cold_signed warm_signed)
for ((r = 1; r <= rounds; r++)); do
  t[nsis,$r]=$(elapsed makensis -V1 "$B/bench.nsi")
  rm -rf "$B/pkg"; t[cold,$r]=$(elapsed ours ZelvoSetup.exe)
  t[warm,$r]=$(elapsed ours ZelvoSetup.exe)
  touch "$P/Zelvo.exe"; t[changed,$r]=$(elapsed ours ZelvoSetup.exe)
  rm -rf "$B/pkg"; t[cold_signed,$r]=$(elapsed ours ZelvoSigned.exe "${signopts[@]}")
  t[warm_signed,$r]=$(elapsed ours ZelvoSigned.exe "${signopts[@]}")
  echo "round $r: $(for n in "${names[@]}"; do printf '%s %.2fs  ' "$n" "${t[$n,$r]}"; done)" >&2
done
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
echo "payload: $(du -sb "$P" | cut -f1) bytes in $(find "$P" -type f | wc -l) files; $rounds rounds"
printf '%-28s %12s %14s\n' "packaging" "median s" "ratio to NSIS"
printf '%-28s %12.2f %14s\n' "makensis /SOLID lzma" "$(for ((r = 1; r <= rounds; r++)); do echo "${t[nsis,$r]}"; done | median)" "1.00"
for n in cold warm changed cold_signed warm_signed; do
  med=$(for ((r = 1; r <= rounds; r++)); do echo "${t[$n,$r]}"; done | median)
  ratio=$(for ((r = 1; r <= rounds; r++)); do echo "${t[$n,$r]} / ${t[nsis,$r]}" | bc -l; done | median)
  printf '%-28s %12.2f %14.2f\n' "package.sh $n" "$med" "$ratio"
done
us=$(stat -c %s "$B/out/ZelvoSetup.exe"); ns=$(stat -c %s "$B/out/NsisSetup.exe")
printf 'installer size: ours %d bytes, NSIS %d bytes, ratio %.3f\n' "$us" "$ns" "$(echo "$us / $ns" | bc -l)"
