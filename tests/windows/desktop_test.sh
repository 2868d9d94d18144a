#!/usr/bin/env bash
# tirview.exe under Wine, driven through its window as a person would: a file named on the
# command line shows its lines, Save As through the keyboard writes exactly tirdump.exe's
# bytes, the About box names a Windows NT system, after Exit the placement stands in the
# registry, from where the next start takes it, and Esc right after the Open dialog stops the
# load it started. Every step waits for the state it needs, polled
# up to `patience` seconds, never for a time it hopes is long enough.
#
# usage: desktop_test.sh LINUX_BIN WINDOWS_BIN READ_FAULT_LIBRARY  (DISPLAY and WINEPREFIX set
#        up by the caller)
set -uo pipefail
usage="usage: desktop_test.sh LINUX_BIN WINDOWS_BIN READ_FAULT_LIBRARY"
linux=${1:?$usage}
windows=${2:?$usage}
read_fault=${3:?$usage}
root=$(cd "$(dirname "$0")/../.." && pwd)
wine=$root/scripts/wine-run.sh
title="Просмотр документации Тирвал"
# How long a state may take to come before its wait fails: far more than a busy machine needs.
patience=${TIRVIEW_PATIENCE:-60}
work=$(mktemp -d)
shots=${TIRVIEW_SHOTS:-$work}
failures=0
viewer_pid=""
win=""
trap '[ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null; rm -rf "$work"' EXIT

# shellcheck source=../desktop/checks.sh
. "$(dirname "$0")/../desktop/checks.sh"

window_id=""
window_shown() {
  window_id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
  [ -n "$window_id" ]
}
wait_for_window() {  # wait_for_window NAME: the id of the first visible window of that title
  window_id=""
  poll "$patience" window_shown "$1"
  echo "$window_id"
}
has_focus() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
window_gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# Waits for a window of that title to show with the focus; its id then is in `dialog`.
dialog=""
dialog_focused() {
  dialog=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
  [ -n "$dialog" ] && has_focus "$dialog"
}
wait_dialog() { dialog=""; wait_until "\"$1\" to show with the focus" dialog_focused "$1"; }

# Gives the main window the focus and waits until it has it: keys sent before go elsewhere.
focus_main() {
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  wait_until "the focus on the main window" has_focus "$win"
}

start_viewer() {
  "$wine" "$windows"/tirview.exe "$@" 2>>"$work/viewer.log" &
  viewer_pid=$!
  win=$(wait_for_window "$title")
  [ -n "$win" ] || { echo "FAIL: the main window did not appear within $patience s"; exit 1; }
}

geometry() {  # geometry ID: "X Y W H" of the window's client area on the screen
  local info
  info=$(xwininfo -id "$1")
  echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")" \
       "$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")" \
       "$(awk '/^ *Width:/ {print $2}' <<<"$info")" "$(awk '/^ *Height:/ {print $2}' <<<"$info")"
}

viewer_ended() { ! kill -0 "$viewer_pid" 2>/dev/null; }
wait_for_exit() {
  wait_until "the viewer to end" viewer_ended || kill "$viewer_pid"
  wait "$viewer_pid" 2>/dev/null
  viewer_pid=""
}

export LC_ALL=C.UTF-8
# No placement from an earlier run: the one found at the end is this run's.
"$wine" reg delete 'HKCU\Software\tirview' /f >/dev/null 2>&1
"$linux"/tirgen --seed 3 2000 "$work/calls.buf"
"$wine" "$windows"/tirdump.exe "$work/calls.buf" >"$work/expected.txt"

echo "== tirview.exe FILE"
# Below the menu and tool bars, above the bottom strip: the text area, dark glyphs on white.
text_dark_pixels() {
  local x y w h
  import -window root "$shots/windows-main.png"
  read -r x y w h < <(geometry "$win")
  convert "$shots/windows-main.png" -crop "$((w - 40))x$((h - 120))+$((x + 10))+$((y + 70))" \
    -colorspace gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:
}
lines_shown() {
  local dark
  dark=$(text_dark_pixels)
  [ "$dark" -gt 3000 ] && echo yes || echo "no ($dark dark pixels)"
}
start_viewer "$work/calls.buf"
focus_main
check_until "the text area shows lines" "yes" lines_shown

echo "== Save As through the keyboard"
saved=$work/saved.txt
saved_sum() { sha256sum 2>/dev/null <"$saved"; }
xdotool key ctrl+s
# The system's Save dialog takes the focus; its file name field has the caret.
if wait_dialog "Сохранить как"; then
  xdotool type --delay 5 "$("$wine" winepath -w "$saved" 2>/dev/null)"
  xdotool key Return
  wait_until "the Save dialog to go" window_gone "Сохранить как"
  # The file is written aside and renamed into place: once there, it is whole.
  check_until "Save As writes tirdump.exe's bytes" "$(sha256sum <"$work/expected.txt")" saved_sum
fi

echo "== About"
focus_main
# Alt opens the menu bar; About is its third item.
xdotool key alt
xdotool key Right Right Return
os_line() {  # the OS line as read from the About box now
  local x y w h
  import -window root "$shots/windows-about.png"
  read -r x y w h < <(geometry "$about")
  convert "$shots/windows-about.png" -crop "${w}x${h}+${x}+${y}" -resize 400% "$work/about.png"
  tesseract "$work/about.png" - 2>/dev/null | grep -o 'Windows NT[^|]*' | head -1
}
os_line_start() { local line; line=$(os_line); echo "${line:0:10}"; }
if wait_dialog "О программе"; then
  about=$dialog
  # Read again until the box has painted its text, or the patience has run out.
  check_until "the About box's OS line starts with Windows NT" "Windows NT" os_line_start
  echo "      read: $(os_line)"
  wait_until "the focus on the About box" has_focus "$about" && xdotool key Return
  wait_until "the About box to go" window_gone "О программе"
fi

echo "== placement in the registry"
placed_at() { local x y; read -r x y _ _ < <(geometry "$win"); [ "$x $y" = "$1 $2" ]; }
xdotool windowmove "$win" 123 97
wait_until "the window moved" placed_at 123 97
read -r left_x left_y _ _ < <(geometry "$win")
focus_main
# Файл is the first menu; Выход its last item, one up from the top.
xdotool key alt
xdotool key Down Up Return
wait_for_exit
stored=$("$wine" reg query 'HKCU\Software\tirview\TForm1' 2>/dev/null | tr -d '\r')
echo "$stored" | sed 's/^/      /'
for value in FormVersion Flags ShowCmd PixelsPerInch MinMaxPos NormPos Visible; do
  check "TForm1 holds $value" "yes" \
    "$(grep -qE "^ +$value +REG_SZ +[-0-9]" <<<"$stored" && echo yes || echo no)"
done
place() { local x y; read -r x y _ _ < <(geometry "$win"); echo "$x,$y"; }
start_viewer
check_until "the next start comes back where it was left" "$left_x,$left_y" place
focus_main
xdotool key alt+F4
wait_for_exit

echo "== Esc right after the Open dialog stops its load"
# Of 100,000,000 records, crawling from record 1,000,000 on, past any of Wine's own reads of
# the programs.
start_viewer_crawling 100000000 1000000
focus_main
xdotool key ctrl+o
if wait_dialog "Открыть"; then
  xdotool type --delay 5 "$("$wine" winepath -w "$big" 2>/dev/null)"
  xdotool key Return
  wait_until "the Open dialog to go" window_gone "Открыть"
  # The keyboard is the main window's again by itself: nothing here clicks or activates it.
  wait_until "the keyboard back on the main window" has_focus "$win" && xdotool key Escape
  # The strip is the bottom 18 pixels of the client area; the progress bar's chunk is the only
  # blue there. Stopped, the text area shows the lines read so far and the strip has no bar.
  strip_blue() {
    local x y w h
    import -window root "$shots/windows-stopped.png"
    read -r x y w h < <(geometry "$win")
    convert "$shots/windows-stopped.png" -crop "${w}x14+${x}+$((y + h - 16))" \
      -fx '(b - r > 0.25) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:
  }
  load_stopped() {
    local blue shown
    shown=$(lines_shown)
    blue=$(strip_blue)
    [ "$shown" = yes ] && [ "$blue" -eq 0 ] && echo yes || echo "no (lines: $shown, blue: $blue)"
  }
  check_until "the load stopped, its lines shown" "yes" load_stopped
fi
rm -f "$work/crawl"
focus_main
xdotool key alt+F4
wait_for_exit

[ "$failures" -eq 0 ]
