#!/usr/bin/env bash
# Builds tirview.exe, tirdump.exe and tirgen.exe in build-windows/ with MinGW-w64 and a static
# Qt (built once into a cache, see windows-qt.sh), checks that they need no DLL beside them,
# and packs tirview-<version>-windows-x64.zip and tirview-<version>-setup.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
prefix=$(stage "Windows: Qt (built once into a cache)" scripts/windows-qt.sh | tail -n1)

build=build-windows
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTIRVIEW_WERROR=$werror -DTIRVIEW_BENCH=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run.sh"
stage "Windows: build" cmake --build "$build" -j"${TIRVIEW_JOBS:-$(nproc)}"
scripts/windows-dlls.sh "$build"/bin/tirview.exe "$build"/bin/tirdump.exe "$build"/bin/tirgen.exe
stage "Windows: zip and installer" cmake --build "$build" --target windows_package
ls -l "$build"/tirview-*-windows-x64.zip "$build"/tirview-*-setup.exe
