#!/usr/bin/env bash
# Runs a Windows program under Wine in the test prefix: the emulator CMake gives the Windows
# build's tests. WINEPREFIX and DISPLAY come from the caller (scripts/test-windows.sh); alone,
# the prefix is build-windows/wine and the program runs without a display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build-windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The 64-bit loader itself: the wrapper in /usr/bin complains on every run about 32-bit Wine.
exec /usr/lib/wine/wine64 "$@"
