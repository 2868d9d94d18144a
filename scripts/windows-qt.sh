#!/usr/bin/env bash
# Builds a static Qt (qtbase: Core, Gui, Widgets, the windows platform plugin and style) for
# 64-bit Windows from Debian's own qt6-base source with MinGW-w64, using the host tools of
# Debian's own Qt. The result goes to a cache folder outside the tree, keyed by the Qt source
# version, the MinGW version and the options, and is reused while the key matches; `.complete`
# is written last, so a folder without it is never taken for a finished build.
# Prints the prefix as its last line. TIRVIEW_CACHE moves the cache, TIRVIEW_QT_JOBS sets -j.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" windows >&2

cache=${TIRVIEW_CACHE:-$HOME/.cache/tirview}
jobs=${TIRVIEW_QT_JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64-x86_64.cmake

# The host Qt's tools must be of the very version being built, so the source follows it.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
mingw_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)

options=(
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DFEATURE_gui=ON -DFEATURE_widgets=ON
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_testlib=OFF
  -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_dbus=OFF
  -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF -DFEATURE_freetype=OFF
  # OpenGL stays: the windows platform plugin of this version does not build without it.
  # The source as Debian ships it has no wintab: no tablet events. Without direct2d,
  # directwrite3 must go too, or the platform plugin does not link.
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
  # What none of the three programs shows or uses, for a fifth less of the build: graphics
  # views and effects, widgets and dialogs of other kinds, gestures, rich-text writers and
  # readers, PDF, animated images, the tray, session management, processes and shared memory.
  # (The CBOR reader and writer stay: plugin loading needs them; the styles need QInputDialog.)
  -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF -DFEATURE_mdiarea=OFF
  -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_colordialog=OFF
  -DFEATURE_fontdialog=OFF -DFEATURE_wizard=OFF -DFEATURE_undoview=OFF -DFEATURE_undocommand=OFF
  -DFEATURE_undostack=OFF -DFEATURE_undogroup=OFF -DFEATURE_splashscreen=OFF
  -DFEATURE_lcdnumber=OFF -DFEATURE_dial=OFF -DFEATURE_keysequenceedit=OFF
  -DFEATURE_errormessage=OFF -DFEATURE_textbrowser=OFF -DFEATURE_columnview=OFF
  -DFEATURE_tablewidget=OFF -DFEATURE_treewidget=OFF -DFEATURE_listwidget=OFF
  -DFEATURE_gestures=OFF -DFEATURE_scroller=OFF -DFEATURE_whatsthis=OFF -DFEATURE_toolbox=OFF
  -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_pdf=OFF -DFEATURE_movie=OFF -DFEATURE_imageformat_ppm=OFF
  -DFEATURE_imageformat_xbm=OFF -DFEATURE_systemtrayicon=OFF -DFEATURE_sessionmanager=OFF
  -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF -DFEATURE_process=OFF
)
# Raise the recipe's number when a change to the steps below changes what they build.
recipe=2
hash=$( { echo "$recipe"; printf '%s\n' "${options[@]}"; cat "$toolchain"; } | sha256sum | cut -c1-12)
key=qt-$qt_version-mingw$mingw_version-$hash
prefix=$cache/$key

mkdir -p "$cache"
# One build at a time per key: a second caller waits here and then finds the finished prefix.
exec 9>"$cache/$key.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "Qt for Windows: reusing $prefix" >&2
  echo "$prefix"
  exit 0
fi

work=$cache/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work"
echo "Qt for Windows: building $key (a first build takes some 35 CPU-minutes)" >&2
(cd "$work" && apt-get source -q "qt6-base=$qt_version" >"$work/source.log" 2>&1) || {
  cat "$work/source.log" >&2; exit 1; }
src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)

mkdir -p "$prefix"
# The toolchain travels with the prefix: Qt's own toolchain file refers to it by path.
cp "$toolchain" "$prefix/mingw-w64-x86_64.cmake"
log=$work/build.log
cmake -G Ninja -S "$src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$log" 2>&1 || {
  tail -n 40 "$log" >&2; exit 1; }

# A progress line: in place on a terminal, a line every 5 % in a log.
export NINJA_STATUS='@@ %f %t @@ '
if ! cmake --build "$work/build" -j"$jobs" 2>&1 | tee -a "$log" | awk -v tty="$([ -t 2 ] && echo 1)" '
    /^@@ / { p = int($2 * 100 / $3)
             if (tty) { printf "\rQt for Windows: %d/%d (%d %%)", $2, $3, p > "/dev/stderr" }
             else if (p >= last + 5) { last = p; printf "Qt for Windows: %d/%d (%d %%)\n", $2, $3, p > "/dev/stderr" } }
    END { if (tty) printf "\n" > "/dev/stderr" }'; then
  grep -A20 -m3 '^FAILED:' "$log" >&2 || tail -n 40 "$log" >&2
  exit 1
fi
cmake --install "$work/build" >>"$log" 2>&1 || { tail -n 20 "$log" >&2; exit 1; }
rm -rf "$work"
touch "$prefix/.complete"
echo "Qt for Windows: ready in $prefix" >&2
echo "$prefix"
