#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need, when any is missing.
# `deps.sh windows` adds what the Windows build needs: MinGW, Wine, NSIS and the tools that fetch
# and unpack Debian's own qt6-base source (a deb-src entry for bookworm is added when missing).
# `deps.sh bench` adds what the benchmarks need besides: glogg, the viewer the key costs are
# measured against, and perf for profiling them. `deps.sh test` and `deps.sh bench` add ClickHouse's
# server and client, which the tests and the benchmarks load tirdump's CSV into. Sets may be
# named together, `deps.sh test windows`, for a single run of apt-get.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxcb1-dev
  xvfb xauth x11-utils xdotool imagemagick xxd openbox
  dbus-daemon at-spi2-core python3-pyatspi
  fonts-liberation fonts-dejavu-core
)
windows_packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64 nsis zip unzip dpkg-dev ninja-build perl python3 tesseract-ocr tesseract-ocr-eng
)
bench_packages=(glogg linux-perf)
clickhouse_packages=(clickhouse-server clickhouse-client)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install packages" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

need_update=0
for set in "$@"; do
  case "$set" in
    test) packages+=("${clickhouse_packages[@]}") ;;
    bench) packages+=("${bench_packages[@]}" "${clickhouse_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    *) echo "deps.sh: no such set of packages: $set" >&2; exit 2 ;;
  esac
done
if [[ " $* " == *" windows "* ]]; then
  # `apt-get source` needs a deb-src entry; it mirrors the archive the machine already uses.
  src=/etc/apt/sources.list.d/tirview-src.sources
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    uri=$(grep -h -m1 '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $2}')
    [ -n "$uri" ] || uri=$(awk '$1=="deb"{print $2; exit}' /etc/apt/sources.list 2>/dev/null)
    [ -n "$uri" ] || { echo "no Debian archive configured for apt" >&2; exit 1; }
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uri" | "${as_root[@]}" tee "$src" >/dev/null
    need_update=1
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && [ $need_update -eq 0 ] && exit 0

"${as_root[@]}" apt-get update -q
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
