#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (run as root)
# and brings the dependency sources into a cache folder outside the clone.
# A second run finds everything in place and returns quickly.
set -euo pipefail

CACHE="${ZIN_CACHE:-$HOME/.cache/zininstaller}"
SRC="$CACHE/src"
STAMP="$CACHE/setup.stamp"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Debian packages for the build and the tests.
PACKAGES=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 mingw-w64-tools
  libz-mingw-w64-dev
  cmake make ninja-build ccache gcc g++ gcc-multilib clang llvm libclang-rt-14-dev zlib1g-dev
  dpkg-dev python3 python3-jsonschema python3-yaml googletest
  wine wine64 wine32:i386
  xvfb xauth xdotool imagemagick fonts-wqy-microhei locales
  7zip zip unzip librsvg2-bin qrencode openssl nsis osslsigncode curl x11-utils
  binutils bc iproute2 util-linux
)

# Source packages compiled for the target (name/suite). Add one line per library.
SOURCES=(
  lua5.2/bookworm
  7zip/bookworm
  curl/bookworm
  spdlog/bookworm
  fmtlib/bookworm
  pugixml/bookworm
)

pkg_hash() { printf '%s\n' "${PACKAGES[@]}" "${SOURCES[@]}" | sha256sum | cut -c1-16; }

# The machine's Debian mirror, from its own binary entries (DEB822 .sources
# files or classic one-line lists), so no host is named here.
mirror_uri() {
  local f uri=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != */zin-src.sources ]] || continue
    uri=$(awk 'BEGIN{RS=""} /Types:[^\n]*deb/ && /Suites:[^\n]*bookworm/ && !/security/ {
                 if (match($0, /URIs:[ \t]*[^ \t\n]+/)) { u = substr($0, RSTART, RLENGTH);
                 sub(/URIs:[ \t]*/, "", u); print u; exit } }' "$f")
    [[ -n $uri ]] && break
  done
  if [[ -z $uri ]]; then
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
          sed -n 's/^deb[ \t]\+\(\[[^]]*\][ \t]\+\)\?\([^ \t]\+\)[ \t]\+bookworm\([ \t].*\)\?$/\2/p' | head -1)
  fi
  [[ -n $uri ]] || { echo "setup: no bookworm entry in the APT sources to take the mirror from" >&2; return 1; }
  echo "${uri%/}"
}

# nanosvg is only in Debian's newer release, whose mirror lacks its .dsc: the
# upstream .orig.tar.xz of this version, checked against this SHA-256.
NANOSVG_VERSION="0.0~git20241219.ea6a6ac"
NANOSVG_SHA256="05f1af7299500dd918165edf639cdab9b25cb7f243158056a72149b47f33b9c9"
fetch_nanosvg() {
  local dir="$SRC/nanosvg-$NANOSVG_VERSION" file="nanosvg_$NANOSVG_VERSION.orig.tar.xz" uri
  [[ -f $dir/src/nanosvg.h ]] && return 0
  uri=$(mirror_uri) || return 1
  mkdir -p "$SRC"
  if ! curl -fsSL -o "$SRC/$file.part" "$uri/pool/main/n/nanosvg/$file"; then
    rm -f "$SRC/$file.part"
    echo "setup: the mirror no longer has nanosvg $NANOSVG_VERSION ($file); pick a version it has" \
         "and set NANOSVG_VERSION and NANOSVG_SHA256 in tools/setup.sh" >&2
    return 1
  fi
  if ! echo "$NANOSVG_SHA256  $SRC/$file.part" | sha256sum -c --quiet - >/dev/null 2>&1; then
    rm -f "$SRC/$file.part"
    echo "setup: $file from the mirror does not have the pinned SHA-256 $NANOSVG_SHA256" >&2
    return 1
  fi
  mv "$SRC/$file.part" "$SRC/$file"
  local part="$SRC/.nanosvg-unpack"
  rm -rf "$part"; mkdir -p "$part"
  tar -xJf "$SRC/$file" -C "$part" --strip-components=1 && mv "$part" "$dir"
}

if [[ -f $STAMP && "$(cat "$STAMP")" == "$(pkg_hash)" ]]; then
  fetch_nanosvg
  echo "setup: up to date ($CACHE)"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi

# Source entries mirror the machine's own binary entries (DEB822 or classic
# lists), so no host is named here.
srclist=/etc/apt/sources.list.d/zin-src.sources
if [[ ! -f $srclist && ! -f $srclist.list ]]; then
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != "$srclist" ]] || continue
    awk 'BEGIN{RS="";ORS="\n\n"} /Types:[^\n]*deb/ && /Suites:[^\n]*bookworm/ && !/security/ {
           sub(/Types:[^\n]*/,"Types: deb-src"); print }' "$f"
  done > "$srclist.tmp"
  if [[ -s $srclist.tmp ]]; then
    mv "$srclist.tmp" "$srclist"
  else
    rm -f "$srclist.tmp"
    # Classic one-line entries: the bookworm ones (not security), as deb-src.
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      grep -E '^deb[[:space:]]' | grep -E '[[:space:]]bookworm(-updates)?[[:space:]]' | grep -v security |
      sed 's/^deb[[:space:]]/deb-src /' > "$srclist.list.tmp" || true
    if [[ -s $srclist.list.tmp ]]; then
      mv "$srclist.list.tmp" "$srclist.list"
    else
      rm -f "$srclist.list.tmp"
      echo "setup: no bookworm entry in the APT sources (sources.list or *.sources)" >&2
      exit 1
    fi
  fi
fi

apt-get update -q
apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"

# Chinese locale of the product's users (ANSI code page 936 under Wine).
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi

mkdir -p "$SRC"
for s in "${SOURCES[@]}"; do
  name="${s%%/*}"
  if ! ls -d "$SRC/$name"-[0-9]*/ >/dev/null 2>&1; then
    (cd "$SRC" && apt-get source -q "$s")
  fi
done
fetch_nanosvg
pkg_hash > "$STAMP"
echo "setup: done ($CACHE)"
