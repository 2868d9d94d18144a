#!/usr/bin/env bash
# The viewer on a real X server under a window manager (Xvfb and openbox), driven as a person
# would drive it: what only a window manager shows, from the frame's size to the dialog's title.
#
# usage: desktop_test.sh BIN_DIR
# Exits 77 (skipped) when the X server or the window manager cannot run here, except under CI,
# where that is a failure.
set -uo pipefail

bin=${1:?usage: desktop_test.sh BIN_DIR}
viewer=$bin/tirview
tirgen=$bin/tirgen
main_title="Просмотр документации Тирвал"
about_title="О программе"
width=1024
height=768

failures=0
pids=()
work=$(mktemp -d)

cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# The tier cannot run: a skip on a developer's machine, a failure in CI.
cannot_run() {
  echo "desktop tests cannot run: $*" >&2
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
}

check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    echo "ok:   $1 ($3)"
  else
    echo "FAIL: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

for tool in Xvfb openbox xdotool xwininfo xprop import convert; do
  command -v "$tool" >/dev/null || cannot_run "$tool is not installed (scripts/deps.sh installs it)"
done
[ -x "$viewer" ] && [ -x "$tirgen" ] || cannot_run "$viewer or $tirgen is missing"

# A home and configuration of its own: the user's stored placement is never read or touched.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
export LC_ALL=C.UTF-8

# The X server picks a free display itself and names it on the descriptor it is given.
Xvfb -displayfd 3 -screen 0 ${width}x${height}x24 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || cannot_run "Xvfb did not start: $(tail -3 "$work/xvfb.log")"
export DISPLAY=:$(head -1 "$work/display")

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  cannot_run "openbox did not start: $(tail -3 "$work/openbox.log")"
echo "X server $DISPLAY with openbox"

viewer_pid=""
win=""

# Starts the viewer (with the arguments given) and waits for its main window to be mapped and
# framed.
start_viewer() {
  "$viewer" "$@" 2>>"$work/viewer.log" &
  viewer_pid=$!
  pids+=("$viewer_pid")
  win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$viewer_pid" --name . | head -1)
  [ -n "$win" ] || { echo "FAIL: the main window did not appear"; exit 1; }
  for _ in $(seq 100); do
    xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "=" && break
    sleep 0.05
  done
  sleep 0.3  # lets a late correction of the frame show, should there be one
}

# Closes the main window the way a person does (Alt+F4 reaches the window manager, which asks
# the program to close) and waits for the program to end.
close_viewer() {
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  xdotool key alt+F4
  for _ in $(seq 200); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$viewer_pid" 2>/dev/null; then
    echo "FAIL: the viewer did not close"
    failures=$((failures + 1))
    kill "$viewer_pid"
  fi
  wait "$viewer_pid" 2>/dev/null
}

# The outer rectangle of window $1 as "left,top widthxheight": the client area seen by the X
# server plus the frame the window manager announced.
outer_rect() {
  local info cx cy cw ch l r t b
  info=$(xwininfo -id "$1")
  cx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  cy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  cw=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  ch=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((cx - l)),$((cy - t)) $((cw + l + r))x$((ch + t + b))"
}

wm_state() { xprop -id "$win" _NET_WM_STATE 2>/dev/null; }

# A double click on the title bar maximises a window under openbox and restores it again.
toggle_maximised() {
  local rect x y
  rect=$(outer_rect "$win")
  x=${rect%%,*}
  y=${rect#*,}
  y=${y%% *}
  xdotool mousemove $((x + 60)) $((y + 8)) click --repeat 2 --delay 60 1
  sleep 0.6
}

echo "== first start at scale 2: within the screen, centred"
# A home of its own, so that no placement is stored yet.
QT_SCALE_FACTOR=2 HOME=$work/dense XDG_CONFIG_HOME=$work/dense/config start_viewer
rect=$(outer_rect "$win")
read -r x y w h < <(sed 's/[,x ]/ /g' <<<"$rect")
check "scale 2 first start within the screen" "yes" \
  "$([ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le $width ] && [ $((y + h)) -le $height ] &&
    echo yes || echo "no: $rect")"
# Centred to the pixel or two the scale rounds to.
check "scale 2 first start centred" "yes" \
  "$([ $(((width - w) / 2 - x)) -ge -2 ] && [ $(((width - w) / 2 - x)) -le 2 ] &&
    [ $(((height - h) / 2 - y)) -ge -2 ] && [ $(((height - h) / 2 - y)) -le 2 ] &&
    echo yes || echo "no: $rect")"
close_viewer

echo "== first start: outer 654 x 365, centred"
start_viewer
check "main window title" "$main_title" "$(xdotool getwindowname "$win")"
rect=$(outer_rect "$win")
check "first start outer size" "654x365" "${rect#* }"
# Centred on the work area, which openbox alone leaves as the whole screen.
check "first start outer place" "$(((width - 654) / 2)),$(((height - 365) / 2))" "${rect%% *}"

echo "== moved and resized, then three restarts"
xdotool windowmove "$win" 123 97
xdotool windowsize "$win" 700 450
sleep 0.5
left_at=$(outer_rect "$win")
close_viewer
for run in 1 2 3; do
  start_viewer
  check "restart $run outer rectangle" "$left_at" "$(outer_rect "$win")"
  close_viewer
done

echo "== maximised and back"
start_viewer
toggle_maximised
check "maximised by the window manager" "yes" \
  "$(wm_state | grep -q MAXIMIZED_VERT && echo yes || echo no)"
close_viewer
start_viewer
check "comes back maximised" "yes" "$(wm_state | grep -q MAXIMIZED_VERT && echo yes || echo no)"
toggle_maximised
check "restored to the rectangle left" "$left_at" "$(outer_rect "$win")"
close_viewer

echo "== About dialog"
start_viewer
xdotool windowactivate --sync "$win" >/dev/null 2>&1
# Alt opens the menu bar; About is its third item.
xdotool key alt
xdotool key Right Right Return
about=""
for _ in $(seq 100); do
  about=$(xdotool search --onlyvisible --pid "$viewer_pid" --name . | grep -vx "$win" | head -1)
  [ -n "$about" ] && break
  sleep 0.05
done
if [ -z "$about" ]; then
  echo "FAIL: the About dialog did not appear"
  failures=$((failures + 1))
else
  check "About title" "$about_title" "$(xdotool getwindowname "$about")"
  check "About transient for the main window" "$(printf '0x%x' "$win")" \
    "$(xprop -id "$about" WM_TRANSIENT_FOR | awk '{print $NF}')"
  check "About modal" "yes" \
    "$(xprop -id "$about" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL && echo yes || echo no)"
  hints=$(xprop -id "$about" WM_NORMAL_HINTS)
  check "About fixed size" \
    "$(awk '/minimum size/ {print $NF, $(NF-2)}' <<<"$hints")" \
    "$(awk '/maximum size/ {print $NF, $(NF-2)}' <<<"$hints")"
  # Motif hints: functions are the second number; 8 minimises, 16 maximises.
  functions=$(xprop -id "$about" _MOTIF_WM_HINTS | sed 's/.*= //' | cut -d, -f2)
  check "About asks for no minimise or maximise box" "0" "$((functions & 24))"
  xdotool key Return
  sleep 0.3
fi
close_viewer

echo "== progress strip during a long load"
big=$work/big.buf
# Loads are fast now: a sparse file of 30,000,000 records (holes read as zero records) keeps
# the load running for seconds without taking that much room on the disk.
truncate -s $((44 * 30000000)) "$big"
start_viewer
xdotool windowactivate --sync "$win" >/dev/null 2>&1
xdotool key ctrl+o
sleep 1
xdotool type --delay 2 "$big"
sleep 0.3
# The first Enter may only close the name completer's list; the dialog goes once it accepts.
for _ in 1 2 3; do
  xdotool key Return
  sleep 0.5
  [ "$(xdotool search --onlyvisible --pid "$viewer_pid" --name . | wc -l)" -le 1 ] && break
done
sleep 1
import -window root "$work/loading.png"
# The strip is the bottom 18 pixels of the client area; the text area above it is hidden while
# the load runs. The progress bar's chunk is the only blue there.
# Client area of the main window on the screen.
info=$(xwininfo -id "$win")
cx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
cy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
cw=$(awk '/^ *Width:/ {print $2}' <<<"$info")
ch=$(awk '/^ *Height:/ {print $2}' <<<"$info")
blue_pixels() {  # blue_pixels TOP HEIGHT: rows of the client area
  convert "$work/loading.png" -crop "${cw}x$2+$cx+$((cy + $1))" +repage -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $5 > $3 + 60 {n++} END {print n + 0}'
}
strip=$(blue_pixels $((ch - 16)) 14)
above=$(blue_pixels $((ch - 90)) 60)
check "progress shown in the bottom strip" "yes" "$([ "$strip" -gt 50 ] && echo yes || echo no)"
check "nothing blue above the strip" "0" "$above"
close_viewer  # closing stops the load first

echo "== a file named on the command line, Find, Copy, and the question before edits are lost"
calls=$work/calls.buf
"$tirgen" --seed 5 3000 "$calls" >/dev/null
# The number of line 2500, as the viewer shows it (the code page does not matter for digits).
number=$(LC_ALL=C.UTF-8 "$bin/tirdump" "$calls" | sed -n 2500p | awk -F' [|] ' '{gsub(/ /, "", $2); print $2}')
saved=$work/saved.txt
visible_windows() { xdotool search --onlyvisible --pid "$viewer_pid" --name . | wc -l; }
# Types the name only once the Save dialog is up: keys sent before it maps are lost, which a
# loaded machine makes likely.
save_as() {
  xdotool key ctrl+s
  for _ in $(seq 100); do [ "$(visible_windows)" -gt 1 ] && break; sleep 0.1; done
  sleep 0.3
  xdotool type --delay 2 "$1"
  xdotool key Return
  for _ in $(seq 100); do [ -s "$1" ] && [ "$(visible_windows)" -le 1 ] && break; sleep 0.1; done
}
start_viewer "$calls"
xdotool windowactivate --sync "$win" >/dev/null 2>&1
sleep 0.5
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 20 "$number"
xdotool key Return Escape
sleep 0.3
# The match is selected in the text area, which has the focus back: copy it, paste it after the
# last line, and save the text (Ctrl+S, the Save dialog).
xdotool key ctrl+c ctrl+End ctrl+v
sleep 0.3
save_as "$saved"
check "the found number copied, pasted and saved" "$number" \
  "$(tail -c $((${#number} + 2)) "$saved" 2>/dev/null | tr -d '\r\n')"
# Saved: Exit asks nothing.
close_viewer
start_viewer "$calls"
xdotool windowactivate --sync "$win" >/dev/null 2>&1
xdotool key ctrl+End
xdotool type "x"
xdotool key alt+F4
sleep 1
check "an edited text asks before closing" "2" "$(visible_windows)"
xdotool key Escape  # Отмена
sleep 0.5
check "Отмена keeps the window" "yes" "$(kill -0 "$viewer_pid" 2>/dev/null && echo yes || echo no)"
xdotool windowactivate --sync "$win" >/dev/null 2>&1
xdotool key alt+F4
sleep 1
xdotool key Tab space  # Нет
for _ in $(seq 200); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.05; done
check "Нет closes without saving" "no" "$(kill -0 "$viewer_pid" 2>/dev/null && echo yes || echo no)"
wait "$viewer_pid" 2>/dev/null

echo "== a file that grows while it is shown, followed to its last record"
full=$work/full.buf
grow=$work/grow.buf
"$tirgen" --seed 7 4000 "$full" >/dev/null
head -c $((500 * 44)) "$full" >"$grow"
start_viewer "$grow"
xdotool windowactivate --sync "$win" >/dev/null 2>&1
sleep 0.5
xdotool key ctrl+l  # Следить за файлом
xdotool key ctrl+End  # the view at the end stays there as lines come
sleep 0.3
# Another process appends the rest in pieces that cut records in two, for about three seconds.
(
  offset=$((500 * 44))
  size=$(stat -c %s "$full")
  while [ "$offset" -lt "$size" ]; do
    tail -c +$((offset + 1)) "$full" | head -c 1000 >>"$grow"
    offset=$((offset + 1000))
    sleep 0.02
  done
) &
writer=$!
pids+=("$writer")
wait "$writer"
sleep 1.5
import -window root "$work/following.png"
followed=$work/followed.txt
xdotool windowactivate --sync "$win" >/dev/null 2>&1
save_as "$followed"
check "every appended record shown, in order" "$(LC_ALL=C.UTF-8 "$bin/tirdump" "$full" | md5sum)" \
  "$(md5sum <"$followed" 2>/dev/null)"
xdotool key ctrl+l  # off again, kept so for the next start
close_viewer

echo "== a filter for a number, and a click on its second line"
# The code most records share: the second line holding it is the one clicked.
code=$(LC_ALL=C.UTF-8 "$bin/tirdump" "$full" | awk -F' [|] ' '{gsub(/ /, "", $1); print $1}' |
  sort | uniq -c | sort -rn | awk '{print $2; exit}')
second=$(LC_ALL=C.UTF-8 "$bin/tirdump" "$full" | grep -F -- "$code" | sed -n 2p | tr -d '\r')
picked=$work/picked.txt
start_viewer "$full"
xdotool windowactivate --sync "$win" >/dev/null 2>&1
sleep 0.5
xdotool key ctrl+shift+f
sleep 0.3
xdotool type --delay 20 "$code"
xdotool key Return
sleep 0.5
# The pane lies between the text area and the bar; its second row is one line below its first.
info=$(xwininfo -id "$win")
cx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
cy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
ch=$(awk '/^ *Height:/ {print $2}' <<<"$info")
import -window root "$work/filter.png"
# The first row is picked: the first of the highlight's rows, past the line numbers' margin.
pane_top=$(convert "$work/filter.png" -crop "1x$ch+$((cx + 100))+$cy" +repage -depth 8 txt:- |
  awk -F'[(),: ]+' 'NR > 1 && $5 > 150 && $3 < 100 {print $2; exit}')
[ -n "$pane_top" ] || pane_top=0
xdotool mousemove $((cx + 300)) $((cy + pane_top + 22)) click 1
sleep 0.3
# Esc closes the filter; the caret is where the click put it: copy that line to the end, save.
xdotool key Escape Home shift+End ctrl+c ctrl+End ctrl+v
sleep 0.3
xdotool key ctrl+s
sleep 1
xdotool type --delay 2 "$picked"
xdotool key Return
for _ in $(seq 50); do [ -s "$picked" ] && [ "$(visible_windows)" -le 1 ] && break; sleep 0.1; done
check "a click on the filter's second row leads to its line" "$second" \
  "$(tail -c $((${#second} + 2)) "$picked" 2>/dev/null | tr -d '\r\n')"
close_viewer

echo "== Exit ends the process at once"
start_viewer "$calls"
xdotool windowactivate --sync "$win" >/dev/null 2>&1
# Alt opens the menu bar, Enter its first menu (Файл); Exit is that menu's last item.
xdotool key alt
sleep 0.2
xdotool key Return
sleep 0.3
xdotool key Up
exit_at=$(date +%s%N)
xdotool key Return
ended=""
# Polled for up to 0.5 s from the key; a sleeping poll costs at most one step more.
while [ $(($(date +%s%N) - exit_at)) -lt 500000000 ]; do
  kill -0 "$viewer_pid" 2>/dev/null || { ended=yes; break; }
  sleep 0.01
done
check "the process ended within 0.5 s of Exit" "yes" "${ended:-no}"
wait "$viewer_pid" 2>/dev/null

echo "== a name that is not UTF-8 on the command line; chords with Ctrl type nothing"
odd=$work/$'bad_\xff.buf'
"$tirgen" --seed 6 40 "$odd" >/dev/null
saved=$work/chords.txt
start_viewer "$odd"
xdotool windowactivate --sync "$win" >/dev/null 2>&1
sleep 0.5
check "the file loads with no error box" "1" "$(visible_windows)"
# The usual zoom keys, on the Latin layout and on the Russian one (Ctrl+Б, Ctrl+Ю).
xdotool key ctrl+1 ctrl+0 ctrl+equal ctrl+minus ctrl+period ctrl+shift+1 ctrl+KP_Add \
  ctrl+KP_Subtract
if setxkbmap -layout ru,us 2>/dev/null; then
  sleep 0.3
  xdotool key ctrl+Cyrillic_be ctrl+Cyrillic_yu ctrl+1
  setxkbmap -layout us
  sleep 0.3
fi
save_as "$saved"
check "the lines saved as loaded, no chord typed" "same" \
  "$("$bin/tirdump" "$odd" | cmp -s - "$saved" && echo same || echo different)"
close_viewer

if [ "$failures" -ne 0 ]; then
  echo "$failures desktop check(s) failed; the viewer said:"
  cat "$work/viewer.log"
  exit 1
fi
echo "all desktop checks passed"
