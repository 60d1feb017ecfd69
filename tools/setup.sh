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
  dpkg-dev python3 googletest
  wine wine64 wine32:i386
  xvfb xauth xdotool imagemagick fonts-wqy-microhei locales
  7zip zip unzip librsvg2-bin qrencode openssl nsis osslsigncode curl x11-utils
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

# nanosvg is only in Debian's newer release, whose mirror lacks its .dsc: fetch
# the .orig.tar.xz and check its SHA-256 against that release's signed Sources
# index (read through a temporary deb-src-only list of its own, removed afterwards).
fetch_nanosvg() {
  ls -d "$SRC"/nanosvg-[0-9]*/ >/dev/null 2>&1 && return 0
  local list="$CACHE/nanosvg-src.sources" uri rec dir file sum
  local -a only=(-o Dir::Etc::sourceparts=- -o Dir::Etc::sourcelist="$list")
  uri=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  printf 'Types: deb-src\nURIs: %s\nSuites: trixie\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" > "$list"
  mkdir -p "$CACHE"
  apt-get update -q "${only[@]}" -o APT::Get::List-Cleanup=0
  rec=$(apt-cache "${only[@]}" showsrc nanosvg)
  rm -f "$list"
  dir=$(awk '/^Directory:/{print $2; exit}' <<<"$rec")
  read -r sum _ file < <(awk '/^Checksums-Sha256:/{f=1;next} /^[^ ]/{f=0} f && /orig\.tar\.xz$/{print $1, $2, $3; exit}' <<<"$rec")
  [[ -n $dir && -n $file && -n $sum ]] || { echo "setup: nanosvg not in the Sources index" >&2; return 1; }
  mkdir -p "$SRC"
  curl -fsSL -o "$SRC/$file.part" "$uri/$dir/$file"
  echo "$sum  $SRC/$file.part" | sha256sum -c --quiet - || { rm -f "$SRC/$file.part"; return 1; }
  mv "$SRC/$file.part" "$SRC/$file"
  local ver=${file#nanosvg_}; ver=${ver%.orig.tar.xz}
  mkdir -p "$SRC/nanosvg-$ver"
  tar -xJf "$SRC/$file" -C "$SRC/nanosvg-$ver" --strip-components=1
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

# Source entries mirror the machine's own binary entries, so no host is named here.
srclist=/etc/apt/sources.list.d/zin-src.sources
if [[ ! -f $srclist && -f /etc/apt/sources.list.d/debian.sources ]]; then
  awk 'BEGIN{RS="";ORS="\n\n"} /Suites:[^\n]*bookworm( |$|\n)|Suites: bookworm bookworm-updates/ && !/security/ {
         gsub(/Types: deb/,"Types: deb-src"); print }' \
      /etc/apt/sources.list.d/debian.sources > "$srclist"
fi
if [[ ! -f $srclist && -f /etc/apt/sources.list ]]; then
  grep -E '^deb ' /etc/apt/sources.list | grep -v security | sed 's/^deb /deb-src /' > "$srclist.list" || true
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
