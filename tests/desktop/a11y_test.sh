#!/usr/bin/env bash
# The viewer as a keyboard user, a screen reader's user and a dark or high-contrast theme's user
# meet it, on a real X server under a window manager (Xvfb and openbox) with the accessibility
# bus of a desktop session (AT-SPI). Every step waits for the state it checks.
#
# usage: a11y_test.sh BIN_DIR
# Exits 77 (skipped) when what it needs cannot run here, except under CI, where that is a failure.
set -uo pipefail

bin=${1:?usage: a11y_test.sh BIN_DIR}
here=$(cd "$(dirname "$0")" && pwd)
viewer=$bin/tirview
tirdump=$bin/tirdump
probe=$here/atspi_probe.py
width=1024
height=768

cannot_run() {
  echo "accessibility desktop tests cannot run: $*" >&2
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
}

for tool in Xvfb openbox xdotool xwininfo import convert iconv dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || cannot_run "$tool is not installed (scripts/deps.sh installs it)"
done
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || cannot_run "at-spi2-core is not installed (scripts/deps.sh installs it)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  cannot_run "python3-pyatspi is not installed (scripts/deps.sh installs it)"
[ -x "$viewer" ] && [ -x "$tirdump" ] || cannot_run "$viewer or $tirdump is missing"

# A desktop session's bus of its own, which the accessibility bus is started from.
if [ -z "${TIRVIEW_A11Y_SESSION:-}" ]; then
  exec 2> >(grep -v 'Failed to set fd limit' >&2)
  TIRVIEW_A11Y_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

session_name=tirview-a11y
# shellcheck source=session.sh
. "$here/session.sh"

check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    echo "ok:   $1 ($3)"
  else
    echo "FAIL: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

probe() { /usr/bin/python3 "$probe" "$@"; }

# probe_check WHAT ARGUMENTS...: a probe's wait as a check.
probe_check() {
  local what=$1 out
  shift
  if out=$(probe "$@"); then
    echo "ok:   $what ($out)"
  else
    echo "FAIL: $what: $out"
    failures=$((failures + 1))
  fi
}

own_home
unset QT_QPA_PLATFORMTHEME
unset XDG_CURRENT_DESKTOP KDE_SESSION_VERSION KDE_FULL_SESSION

echo "== help and version without a display, in Russian"
help=$(env -u DISPLAY "$viewer" --help 2>&1)
check "tirview --help without a display" "0 Использование: tirview [ФАЙЛ]..." "$? $(head -1 <<<"$help")"
check "tirview --version without a display" "tirview 1.0.0.0" "$(env -u DISPLAY "$viewer" --version 2>&1)"
check "no display said in Russian" "tirview: нет дисплея (не заданы ни DISPLAY, ни WAYLAND_DISPLAY)" \
  "$(env -u DISPLAY "$viewer" 2>&1)"

start_x "$width" "$height" 10

# The accessibility bus, as a desktop session starts it; the viewer is told to take part.
"$launcher" --launch-immediately >"$work/a11y-bus.log" 2>&1 &
pids+=($!)
bus_up() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1
}
poll 10 bus_up || cannot_run "the accessibility bus did not start"
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
echo "X server $DISPLAY with openbox and the accessibility bus"

viewer_pid=""
win=""
visible_windows() { xdotool search --onlyvisible --pid "$viewer_pid" --name . 2>/dev/null | wc -l; }
other_window() { xdotool search --onlyvisible --pid "$viewer_pid" --name . 2>/dev/null | grep -vx "$win" | head -1; }
window_named() { [ "$(xdotool getwindowname "$(other_window)" 2>/dev/null)" == "$1" ]; }
only_main_window() { [ "$(visible_windows)" -le 1 ]; }

# Starts the viewer and waits until its window is up and its text area has the keyboard.
start_viewer() {
  "$viewer" "$@" 2>>"$work/viewer.log" &
  viewer_pid=$!
  pids+=("$viewer_pid")
  win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$viewer_pid" --name . | head -1)
  [ -n "$win" ] || { echo "FAIL: the main window did not appear"; exit 1; }
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  probe focus text >/dev/null || echo "note: the text area did not report the focus"
}

gone() { ! kill -0 "$viewer_pid" 2>/dev/null; }
close_viewer() {
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  xdotool key alt+F4
  if ! poll 10 gone; then
    echo "FAIL: the viewer did not close"
    failures=$((failures + 1))
    kill "$viewer_pid"
  fi
  wait "$viewer_pid" 2>/dev/null
}

sample=$work/sample.buf
"$bin/tirgen" --seed 7 50 "$sample" >/dev/null
line_of() { "$tirdump" "$sample" | sed -n "$1p" | iconv -f CP1251 -t UTF-8 | tr -d '\r'; }

echo "== a screen reader reads the text area's lines as the caret moves"
start_viewer "$sample"
probe_check "the first line read over AT-SPI" caret-line "$(line_of 1)"
xdotool key Down
probe_check "the second line read after Down" caret-line "$(line_of 2)"

echo "== chords with Alt type nothing into the records"
xdotool key alt+q alt+j alt+shift+f
if setxkbmap -layout ru,us 2>/dev/null; then
  xdotool key alt+Cyrillic_ef alt+Cyrillic_shorti
  setxkbmap -layout us
fi
saved=$work/alt.txt
xdotool key ctrl+s
poll 10 window_named "Сохранить как" || echo "note: no Save dialog seen"
probe focus text >/dev/null
xdotool type --delay 2 "$saved"
xdotool key Return
same_as_dump() { [ -s "$saved" ] && "$tirdump" "$sample" | cmp -s - "$saved"; }
check "Save As after Alt chords gives the reference bytes" "same" \
  "$(poll 10 same_as_dump && echo same || echo different)"
poll 10 only_main_window
probe_check "the text area has the keyboard after the Save dialog" focus text

echo "== the keyboard's way into the menu bar"
menus="menu bar,menu item,popup menu,menu"
xdotool key F10
probe_check "F10 opens the menu bar's first menu" showing "popup menu"
xdotool key Escape Escape  # the open menu, then the bar
probe_check "Esc gives it back to the text" focus text
xdotool key alt
probe_check "Alt alone puts the keyboard on the menu bar" focus "$menus"
xdotool key Escape
probe_check "Esc gives it back to the text" focus text
xdotool key F10 Down Return
check "F10 Down Enter opens the Open dialog" "yes" \
  "$(poll 10 window_named "Открыть" && echo yes || echo no)"
xdotool key Escape
poll 10 only_main_window
probe_check "the text area has the keyboard after the Open dialog" focus text
close_viewer

echo "== the density stored is the true one"
QT_SCALE_FACTOR=2 HOME=$work/dense XDG_CONFIG_HOME=$work/dense/config start_viewer
close_viewer
check "a placement saved at scale 2 stores 192 pixels per inch" "PixelsPerInch=192" \
  "$(grep -o 'PixelsPerInch=[0-9]*' "$work/dense/config/tirview.ini" 2>/dev/null)"
HOME=$work/dense XDG_CONFIG_HOME=$work/dense/config start_viewer
framed() { xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="; }
poll 10 framed
client_width() { xwininfo -id "$win" | awk '/^ *Width:/ {print $2}'; }
check "at scale 1 the placement of scale 2 is not taken (the first start's size)" "yes" \
  "$([ "$(client_width)" -lt 654 ] && echo yes || echo "no: $(client_width)")"
close_viewer

echo "== under a dark and a high-contrast theme every caption reads"
# The desktop's colour scheme as KDE keeps it; Qt's own KDE theme reads it as a KDE session does.
write_scheme() {  # write_scheme DIR WINDOW_BG WINDOW_FG VIEW_BG VIEW_FG SELECTION_BG SELECTION_FG
  mkdir -p "$1"
  cat >"$1/kdeglobals" <<SCHEME
[General]
ColorScheme=$(basename "$1")

[Colors:Window]
BackgroundNormal=$2
ForegroundNormal=$3
ForegroundInactive=$3

[Colors:Button]
BackgroundNormal=$2
ForegroundNormal=$3
ForegroundInactive=$3

[Colors:View]
BackgroundNormal=$4
ForegroundNormal=$5
ForegroundInactive=$5
ForegroundLink=41,128,185

[Colors:Selection]
BackgroundNormal=$6
ForegroundNormal=$7

[Colors:Tooltip]
BackgroundNormal=$2
ForegroundNormal=$3
SCHEME
}
write_scheme "$work/dark" "49,54,59" "239,240,241" "35,38,41" "239,240,241" "61,174,233" "252,252,252"
write_scheme "$work/contrast" "0,0,0" "255,255,255" "0,0,0" "255,255,0" "0,255,255" "0,0,0"
for scheme in dark contrast; do
  export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 XDG_CONFIG_HOME=$work/$scheme
  start_viewer "$sample"
  xdotool key shift+Down  # a selection shows too
  import -window root "$work/$scheme-main.png" && convert "$work/$scheme-main.png" "$work/$scheme-main.ppm"
  out=$(probe contrast "$work/$scheme-main.ppm" 4.5)
  check "$scheme theme: every caption of the main window at 4.5:1 or more" "0" "$?"
  [ "$failures" -gt 0 ] && echo "$out"
  # The theme took: the text area is drawn on the scheme's dark background.
  check "$scheme theme: the text area on a dark background" "yes" \
    "$(grep -q "text 'Записи' ink .* on (\(0\|35\), \(0\|38\), \(0\|41\))" <<<"$out" && echo yes || echo no)"
  xdotool key alt
  probe focus "$menus" >/dev/null
  xdotool key Right Right Return
  poll 10 window_named "О программе"
  about_focus() { probe focus "push button" >/dev/null; }
  poll 10 about_focus
  import -window root "$work/$scheme-about.png" && convert "$work/$scheme-about.png" "$work/$scheme-about.ppm"
  out=$(probe contrast "$work/$scheme-about.ppm" 4.5)
  check "$scheme theme: every caption of the About box at 4.5:1 or more" "0" "$?"
  check "$scheme theme: the About box's captions among them" "yes" \
    "$(grep -q "push button '&\?Закрыть'" <<<"$out" && echo yes || echo no)"
  [ "$failures" -gt 0 ] && echo "$out"
  xdotool key Return
  poll 10 only_main_window
  probe_check "$scheme theme: the text area has the keyboard after the About box" focus text
  close_viewer
done
export XDG_CONFIG_HOME=$work/config
unset XDG_CURRENT_DESKTOP KDE_SESSION_VERSION

if [ "$failures" -ne 0 ]; then
  echo "$failures accessibility check(s) failed; the viewer said:"
  cat "$work/viewer.log"
  exit 1
fi
echo "all accessibility checks passed"
