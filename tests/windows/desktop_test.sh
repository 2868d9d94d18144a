#!/usr/bin/env bash
# tirview.exe under Wine, driven through its window as a person would: a file named on the
# command line shows its lines, Save As through the keyboard writes exactly tirdump.exe's
# bytes, the About box names a Windows NT system, and after Exit the placement stands in the
# registry, from where the next start takes it.
#
# usage: desktop_test.sh LINUX_BIN WINDOWS_BIN  (DISPLAY and WINEPREFIX set up by the caller)
set -uo pipefail
linux=${1:?usage: desktop_test.sh LINUX_BIN WINDOWS_BIN}
windows=${2:?usage: desktop_test.sh LINUX_BIN WINDOWS_BIN}
root=$(cd "$(dirname "$0")/../.." && pwd)
wine=$root/scripts/wine-run.sh
title="Просмотр документации Тирвал"
work=$(mktemp -d)
shots=${TIRVIEW_SHOTS:-$work}
failures=0
viewer_pid=""
win=""
trap '[ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null; rm -rf "$work"' EXIT

check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    echo "ok:   $1 ($3)"
  else
    echo "FAIL: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

wait_for_window() {  # wait_for_window NAME: the id of the first visible window of that title
  local id=""
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}

wait_for_focus_off() {  # wait_for_focus_off ID: the window that takes the focus from ID
  local active=""
  for _ in $(seq 100); do
    active=$(xdotool getactivewindow 2>/dev/null)
    [ -n "$active" ] && [ "$active" != "$1" ] && { echo "$active"; return; }
    sleep 0.1
  done
}

start_viewer() {
  "$wine" "$windows"/tirview.exe "$@" 2>>"$work/viewer.log" &
  viewer_pid=$!
  win=$(wait_for_window "$title")
  [ -n "$win" ] || { echo "FAIL: the main window did not appear"; exit 1; }
  sleep 1.5
}

geometry() {  # geometry ID: "X Y W H" of the window's client area on the screen
  local info
  info=$(xwininfo -id "$1")
  echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")" \
       "$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")" \
       "$(awk '/^ *Width:/ {print $2}' <<<"$info")" "$(awk '/^ *Height:/ {print $2}' <<<"$info")"
}

wait_for_exit() {
  for _ in $(seq 200); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$viewer_pid" 2>/dev/null; then
    echo "FAIL: the viewer did not end"
    failures=$((failures + 1))
    kill "$viewer_pid"
  fi
  wait "$viewer_pid" 2>/dev/null
  viewer_pid=""
}

export LC_ALL=C.UTF-8
# No placement from an earlier run: the one found at the end is this run's.
"$wine" reg delete 'HKCU\Software\tirview' /f >/dev/null 2>&1
"$linux"/tirgen --seed 3 2000 "$work/calls.buf"
"$wine" "$windows"/tirdump.exe "$work/calls.buf" >"$work/expected.txt"

echo "== tirview.exe FILE"
start_viewer "$work/calls.buf"
xdotool windowactivate --sync "$win" >/dev/null 2>&1
import -window root "$shots/windows-main.png"
read -r x y w h < <(geometry "$win")
# Below the menu and tool bars, above the bottom strip: the text area, dark glyphs on white.
dark=$(convert "$shots/windows-main.png" -crop "$((w - 40))x$((h - 120))+$((x + 10))+$((y + 70))" \
  -colorspace gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:)
check "the text area shows lines" "yes" "$([ "$dark" -gt 3000 ] && echo yes || echo "no ($dark dark pixels)")"

echo "== Save As through the keyboard"
saved=$work/saved.txt
xdotool key ctrl+s
# The system's Save dialog takes the focus; its file name field has the caret.
dialog=$(wait_for_focus_off "$win")
if [ -z "$dialog" ]; then
  echo "FAIL: the Save dialog did not appear"
  failures=$((failures + 1))
else
  sleep 0.5
  xdotool type --delay 5 "$("$wine" winepath -w "$saved" 2>/dev/null)"
  xdotool key Return
  for _ in $(seq 100); do
    [ -s "$saved" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$win" ] && break
    sleep 0.1
  done
  sleep 0.5
  check "Save As writes tirdump.exe's bytes" "$(sha256sum <"$work/expected.txt")" \
    "$(sha256sum <"$saved" 2>/dev/null)"
fi

echo "== About"
xdotool windowactivate --sync "$win" >/dev/null 2>&1
# Alt opens the menu bar; About is its third item.
xdotool key alt
sleep 0.2
xdotool key Right Right Return
about=$(wait_for_window "О программе")
if [ -z "$about" ]; then
  echo "FAIL: the About dialog did not appear"
  failures=$((failures + 1))
else
  sleep 0.5
  import -window root "$shots/windows-about.png"
  read -r x y w h < <(geometry "$about")
  convert "$shots/windows-about.png" -crop "${w}x${h}+${x}+${y}" -resize 400% "$work/about.png"
  os_line=$(tesseract "$work/about.png" - 2>/dev/null | grep -o 'Windows NT[^|]*' | head -1)
  check "the About box's OS line starts with Windows NT" "Windows NT" "${os_line:0:10}"
  echo "      read: $os_line"
  xdotool key Return
  sleep 0.5
fi

echo "== placement in the registry"
xdotool windowmove "$win" 123 97
sleep 0.5
read -r left_x left_y _ _ < <(geometry "$win")
xdotool windowactivate --sync "$win" >/dev/null 2>&1
# Файл is the first menu; Выход its last item, one up from the top.
xdotool key alt
sleep 0.2
xdotool key Down Up Return
wait_for_exit
stored=$("$wine" reg query 'HKCU\Software\tirview\TForm1' 2>/dev/null | tr -d '\r')
echo "$stored" | sed 's/^/      /'
for value in FormVersion Flags ShowCmd PixelsPerInch MinMaxPos NormPos Visible; do
  check "TForm1 holds $value" "yes" \
    "$(grep -qE "^ +$value +REG_SZ +[-0-9]" <<<"$stored" && echo yes || echo no)"
done
start_viewer
read -r back_x back_y _ _ < <(geometry "$win")
check "the next start comes back where it was left" "$left_x,$left_y" "$back_x,$back_y"
xdotool windowactivate --sync "$win" >/dev/null 2>&1
xdotool key alt+F4
wait_for_exit

[ "$failures" -eq 0 ]
