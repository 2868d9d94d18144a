#!/usr/bin/env bash
# The viewer on a real X server under a window manager (Xvfb and openbox), driven as a person
# would drive it: what only a window manager shows, from the frame's size to the dialog's title.
#
# Every step waits for the state it needs, polled up to `patience` seconds, and never for a
# time it hopes is long enough: the tier runs alike on a fast idle machine and a busy slow one.
#
# usage: desktop_test.sh BIN_DIR READ_FAULT_LIBRARY
# Exits 77 (skipped) when the X server or the window manager cannot run here, except under CI,
# where that is a failure.
set -uo pipefail

bin=${1:?usage: desktop_test.sh BIN_DIR READ_FAULT_LIBRARY}
read_fault=${2:?usage: desktop_test.sh BIN_DIR READ_FAULT_LIBRARY}
viewer=$bin/tirview
tirgen=$bin/tirgen
main_title="Просмотр документации Тирвал"
about_title="О программе"
width=1024
height=768
# How long a state may take to come before its wait fails: far more than a busy machine needs.
patience=${TIRVIEW_PATIENCE:-30}

# shellcheck source=session.sh
. "$(dirname "$0")/session.sh"

# The tier cannot run: a skip on a developer's machine, a failure in CI.
cannot_run() {
  echo "desktop tests cannot run: $*" >&2
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
}

for tool in Xvfb openbox xdotool xwininfo xprop import convert; do
  command -v "$tool" >/dev/null || cannot_run "$tool is not installed (scripts/deps.sh installs it)"
done
[ -x "$viewer" ] && [ -x "$tirgen" ] && [ -f "$read_fault" ] ||
  cannot_run "$viewer, $tirgen or $read_fault is missing"

own_home
start_x "$width" "$height" "$patience"
echo "X server $DISPLAY with openbox"

viewer_pid=""
win=""

framed() { xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="; }

# Starts the viewer (with the arguments given) and waits for its main window to be mapped and
# framed. Where the window then settles, each check waits for.
start_viewer() {
  "$viewer" "$@" 2>>"$work/viewer.log" &
  viewer_pid=$!
  pids+=("$viewer_pid")
  win=$(timeout "$patience" xdotool search --sync --onlyvisible --pid "$viewer_pid" --name . |
    head -1)
  [ -n "$win" ] || { echo "FAIL: the main window did not appear within $patience s"; exit 1; }
  wait_until "the main window's frame" framed
}

viewer_ended() { ! kill -0 "$viewer_pid" 2>/dev/null; }

# Waits for the viewer to end; a failure naming WHAT when it does not.
wait_viewer_ended() {
  if ! wait_until "$1" viewer_ended; then
    kill "$viewer_pid"
  fi
  wait "$viewer_pid" 2>/dev/null
}

# Whether window $1 has the keyboard focus, as the window manager and the X server both say.
has_focus() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] &&
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$1" ]
}

# Gives the main window the focus and waits until it has it: keys sent before go elsewhere.
focus_main() {
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  wait_until "the focus on the main window" has_focus "$win"
}

# Closes the main window the way a person does (Alt+F4 reaches the window manager, which asks
# the program to close) and waits for the program to end.
close_viewer() {
  focus_main
  xdotool key alt+F4
  wait_viewer_ended "the viewer to close"
}

# The viewer's visible windows, its popups (a completer's list) included.
visible_windows() { xdotool search --onlyvisible --pid "$viewer_pid" --name . | wc -l; }

# The viewer's first visible framed window but the main one (a dialog, a message box), if any.
dialog_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$viewer_pid" --name . 2>/dev/null); do
    [ "$id" = "$win" ] && continue
    xwininfo -id "$id" 2>/dev/null | grep -q "Override Redirect State: no" && echo "$id" && return
  done
}

# Waits for a dialog to show and to take the focus; its id then is in `dialog`.
dialog=""
dialog_focused() { dialog=$(dialog_window); [ -n "$dialog" ] && has_focus "$dialog"; }
wait_dialog() { dialog=""; wait_until "$1 to show with the focus" dialog_focused; }
dialog_gone() { [ -z "$(dialog_window)" ]; }

# Accepts the focused dialog with Enter and waits until it has gone. Enter is sent again only
# to a dialog that still has the focus long after: a completer's list may have taken the first.
accept_dialog() {
  local _
  for _ in 1 2 3; do
    has_focus "$dialog" && xdotool key Return
    poll $((patience / 3)) dialog_gone && return
  done
  echo "FAIL: the dialog did not go within $patience s"
  failures=$((failures + 1))
}

# Types TEXT into the dialog once it shows with the focus, then accepts it.
fill_dialog() {  # fill_dialog WHAT TEXT
  wait_dialog "$1" || return
  xdotool type --delay 2 "$2"
  accept_dialog
}

# Saves the text as FILE through Ctrl+S and the Save dialog, and waits until the file is there
# (a save writes a file aside and renames it: once there, it is whole) and the focus is back.
save_as() {
  focus_main
  xdotool key ctrl+s
  fill_dialog "the Save dialog" "$1"
  wait_until "$1 to be written" test -s "$1"
  wait_until "the focus back on the main window" has_focus "$win"
}

# The client area of the main window on the screen: cx, cy, cw, ch.
client_area() {
  local info
  info=$(xwininfo -id "$win")
  cx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  cy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  cw=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  ch=$(awk '/^ *Height:/ {print $2}' <<<"$info")
}

# The screen as it is now, into $work/$1.png.
shot() { import -window root "$work/$1.png"; }

# pixels SHOT LEFT TOP WIDTH HEIGHT KIND: how many pixels of that part of the client area are
# blue (a progress bar's chunk, a selection) or white (a text area's ground).
pixels() {
  local test='$5 > $3 + 60'
  [ "$6" = white ] && test='$3 >= 250 && $4 >= 250 && $5 >= 250'
  convert "$work/$1.png" -crop "${4}x$5+$((cx + $2))+$((cy + $3))" +repage -depth 8 txt:- |
    awk -F'[(),]+' "NR > 1 && $test {n++} END {print n + 0}"
}

# Whether the text area shows (a load hides it until it has ended): a band across its middle
# mostly white ground.
lines_shown() {
  client_area
  shot lines
  [ "$(pixels lines 20 $((ch / 2 - 10)) $((cw - 80)) 20 white)" -gt $(((cw - 80) * 20 / 3)) ]
}

# Starts the viewer on a file and waits until its lines show.
start_loaded() {
  start_viewer "$@"
  wait_until "the lines of $(basename "$1") to show" lines_shown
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

maximised() {
  xprop -id "$win" _NET_WM_STATE 2>/dev/null | grep -q MAXIMIZED_VERT && echo yes || echo no
}
is_maximised() { [ "$(maximised)" = "$1" ]; }

# A double click on the title bar maximises a window under openbox and restores it again; this
# waits until the window manager says it did.
toggle_maximised() {
  local rect x y wanted=yes
  [ "$(maximised)" = yes ] && wanted=no
  rect=$(outer_rect "$win")
  x=${rect%%,*}
  y=${rect#*,}
  y=${y%% *}
  xdotool mousemove $((x + 60)) $((y + 8)) click --repeat 2 --delay 60 1
  wait_until "maximised to be $wanted" is_maximised "$wanted"
}

# Whether the main window's client area is at X,Y and of W x H.
client_is() {  # client_is X Y W H
  client_area
  [ "$cx $cy $cw $ch" = "$*" ]
}

# The settings file, where the window keeps what the next start takes up.
stored() { cat "$XDG_CONFIG_HOME/tirview.ini" 2>/dev/null; }
follow_stored() {  # follow_stored 0|1: whether following is stored as off or on
  stored | awk -v want="Enabled=$1" '/^\[/ {group = $0}
    group == "[FileFollow]" && $0 == want {found = 1} END {exit !found}'
}

scale2_within() {
  local rect x y w h
  rect=$(outer_rect "$win")
  read -r x y w h < <(sed 's/[,x ]/ /g' <<<"$rect")
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le $width ] && [ $((y + h)) -le $height ] &&
    echo yes || echo "no: $rect"
}
# Centred to the pixel or two the scale rounds to.
scale2_centred() {
  local rect x y w h
  rect=$(outer_rect "$win")
  read -r x y w h < <(sed 's/[,x ]/ /g' <<<"$rect")
  [ $(((width - w) / 2 - x)) -ge -2 ] && [ $(((width - w) / 2 - x)) -le 2 ] &&
    [ $(((height - h) / 2 - y)) -ge -2 ] && [ $(((height - h) / 2 - y)) -le 2 ] &&
    echo yes || echo "no: $rect"
}
outer_size() { local rect; rect=$(outer_rect "$win"); echo "${rect#* }"; }
outer_place() { local rect; rect=$(outer_rect "$win"); echo "${rect%% *}"; }

echo "== first start at scale 2: within the screen, centred"
# A home of its own, so that no placement is stored yet.
QT_SCALE_FACTOR=2 HOME=$work/dense XDG_CONFIG_HOME=$work/dense/config start_viewer
check_until "scale 2 first start within the screen" "yes" scale2_within
check_until "scale 2 first start centred" "yes" scale2_centred
close_viewer

echo "== first start: outer 654 x 365, centred"
start_viewer
check "main window title" "$main_title" "$(xdotool getwindowname "$win")"
check_until "first start outer size" "654x365" outer_size
# Centred on the work area, which openbox alone leaves as the whole screen.
check_until "first start outer place" "$(((width - 654) / 2)),$(((height - 365) / 2))" outer_place

echo "== moved and resized, then three restarts"
xdotool windowmove "$win" 123 97
xdotool windowsize "$win" 700 450
wait_until "the window moved and resized" client_is 123 97 700 450
left_at=$(outer_rect "$win")
close_viewer
for run in 1 2 3; do
  start_viewer
  check_until "restart $run outer rectangle" "$left_at" outer_rect "$win"
  close_viewer
done

echo "== maximised and back"
start_viewer
wait_until "the window back where it was left" client_is 123 97 700 450
toggle_maximised
check "maximised by the window manager" "yes" "$(maximised)"
close_viewer
start_viewer
check_until "comes back maximised" "yes" maximised
toggle_maximised
check_until "restored to the rectangle left" "$left_at" outer_rect "$win"
close_viewer

echo "== About dialog"
start_viewer
focus_main
# Alt opens the menu bar; About is its third item.
xdotool key alt
xdotool key Right Right Return
if wait_dialog "the About dialog"; then
  about=$dialog
  check "About title" "$about_title" "$(xdotool getwindowname "$about")"
  check_until "About transient for the main window" "$(printf '0x%x' "$win")" \
    eval "xprop -id $about WM_TRANSIENT_FOR | awk '{print \$NF}'"
  check_until "About modal" "yes" \
    eval "xprop -id $about _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL && echo yes || echo no"
  hints=$(xprop -id "$about" WM_NORMAL_HINTS)
  check "About fixed size" \
    "$(awk '/minimum size/ {print $NF, $(NF-2)}' <<<"$hints")" \
    "$(awk '/maximum size/ {print $NF, $(NF-2)}' <<<"$hints")"
  # Motif hints: functions are the second number; 8 minimises, 16 maximises.
  functions=$(xprop -id "$about" _MOTIF_WM_HINTS | sed 's/.*= //' | cut -d, -f2)
  check "About asks for no minimise or maximise box" "0" "$((functions & 24))"
  accept_dialog
fi
close_viewer

echo "== progress strip during a long load"
# Of 30,000,000 records, crawling from the middle on: the strip is looked at half done.
start_viewer_crawling 30000000 15000000
focus_main
xdotool key ctrl+o
fill_dialog "the Open dialog" "$big"
# The strip is the bottom 18 pixels of the client area; the text area above it is hidden while
# the load runs. The progress bar's chunk is the only blue there.
strip=0
above=0
progress_shown() {
  client_area
  shot loading
  strip=$(pixels loading 0 $((ch - 16)) "$cw" 14 blue)
  above=$(pixels loading 0 $((ch - 90)) "$cw" 60 blue)
  [ "$strip" -gt 50 ]
}
wait_until "the progress bar in the strip" progress_shown
check "progress shown in the bottom strip" "yes" "$([ "$strip" -gt 50 ] && echo yes || echo no)"
check "nothing blue above the strip" "0" "$above"
close_viewer  # closing stops the load first, which still crawls
rm -f "$work/crawl"

echo "== a file named on the command line, Find, Copy, and the question before edits are lost"
calls=$work/calls.buf
"$tirgen" --seed 5 3000 "$calls" >/dev/null
# The number of line 2500, as the viewer shows it (the code page does not matter for digits).
number=$(LC_ALL=C.UTF-8 "$bin/tirdump" "$calls" | sed -n 2500p | awk -F' [|] ' '{gsub(/ /, "", $2); print $2}')
saved=$work/saved.txt
# The match found is selected: blue in the text area, above the find bar.
match_selected() {
  client_area
  shot found
  [ "$(pixels found 20 40 $((cw - 60)) $((ch - 110)) blue)" -gt 50 ]
}
start_loaded "$calls"
focus_main
xdotool key ctrl+f
xdotool type --delay 20 "$number"
xdotool key Return
wait_until "the number found and selected" match_selected
xdotool key Escape
# The match is selected in the text area, which has the focus back: copy it, paste it after the
# last line, and save the text (Ctrl+S, the Save dialog).
xdotool key ctrl+c ctrl+End ctrl+v
save_as "$saved"
check "the found number copied, pasted and saved" "$number" \
  "$(tail -c $((${#number} + 2)) "$saved" 2>/dev/null | tr -d '\r\n')"
# Saved: Exit asks nothing.
close_viewer
start_loaded "$calls"
focus_main
xdotool key ctrl+End
xdotool type "x"
xdotool key alt+F4
check_until "an edited text asks before closing" "2" visible_windows
wait_dialog "the question"
xdotool key Escape  # Отмена
wait_until "the question to go" dialog_gone
check "Отмена keeps the window" "yes" "$(kill -0 "$viewer_pid" 2>/dev/null && echo yes || echo no)"
focus_main
xdotool key alt+F4
wait_dialog "the question again"
xdotool key Tab space  # Нет
poll "$patience" viewer_ended
check "Нет closes without saving" "no" "$(kill -0 "$viewer_pid" 2>/dev/null && echo yes || echo no)"
wait "$viewer_pid" 2>/dev/null

echo "== a file that grows while it is shown, followed to its last record"
full=$work/full.buf
grow=$work/grow.buf
"$tirgen" --seed 7 4000 "$full" >/dev/null
head -c $((500 * 44)) "$full" >"$grow"
start_loaded "$grow"
focus_main
xdotool key ctrl+l  # Следить за файлом
wait_until "following to be stored as on" follow_stored 1
xdotool key ctrl+End  # the view at the end stays there as lines come
# Another process appends the rest in pieces that cut records in two, for about three seconds.
(
  offset=$((500 * 44))
  size=$(stat -c %s "$full")
  while [ "$offset" -lt "$size" ]; do
    tail -c +$((offset + 1)) "$full" | head -c 1000 >>"$grow"
    offset=$((offset + 1000))
    sleep 0.02  # the pace of the writer, not a wait for the viewer
  done
) &
writer=$!
pids+=("$writer")
wait "$writer"
# What the window shows is seen through what it saves: saved again (under a new name each
# time) until every record has come, or the patience has run out.
expected=$(LC_ALL=C.UTF-8 "$bin/tirdump" "$full" | md5sum)
tries=0
followed_all() {
  tries=$((tries + 1))
  followed=$work/followed-$tries.txt
  save_as "$followed"
  [ "$(md5sum 2>/dev/null <"$followed")" = "$expected" ]
}
poll "$patience" followed_all
shot following
check "every appended record shown, in order" "$expected" "$(md5sum 2>/dev/null <"$followed")"
focus_main
xdotool key ctrl+l  # off again, kept so for the next start
wait_until "following to be stored as off" follow_stored 0
close_viewer

echo "== a filter for a number, and a click on its second line"
# The code most records share: the second line holding it is the one clicked.
code=$(LC_ALL=C.UTF-8 "$bin/tirdump" "$full" | awk -F' [|] ' '{gsub(/ /, "", $1); print $1}' |
  sort | uniq -c | sort -rn | awk '{print $2; exit}')
second=$(LC_ALL=C.UTF-8 "$bin/tirdump" "$full" | grep -F -- "$code" | sed -n 2p | tr -d '\r')
picked=$work/picked.txt
# The pane lies between the text area and the bar: the first of the highlight's rows is its
# first row, picked, past the line numbers' margin.
pane_top=""
filter_shown() {
  client_area
  shot filter
  pane_top=$(convert "$work/filter.png" -crop "1x$ch+$((cx + 100))+$cy" +repage -depth 8 txt:- |
    awk -F'[(),: ]+' 'NR > 1 && $5 > 150 && $3 < 100 {print $2; exit}')
  [ -n "$pane_top" ]
}
start_loaded "$full"
focus_main
xdotool key ctrl+shift+f
xdotool type --delay 20 "$code"
xdotool key Return
wait_until "the filter's pane with its first row picked" filter_shown || pane_top=0
# Its second row is one line below its first.
xdotool mousemove $((cx + 300)) $((cy + pane_top + 22)) click 1
# Esc closes the filter; the caret is where the click put it: copy that line to the end, save.
xdotool key Escape Home shift+End ctrl+c ctrl+End ctrl+v
save_as "$picked"
check "a click on the filter's second row leads to its line" "$second" \
  "$(tail -c $((${#second} + 2)) "$picked" 2>/dev/null | tr -d '\r\n')"
close_viewer

echo "== Exit ends the process"
start_loaded "$calls"
focus_main
# Alt opens the menu bar, Enter its first menu (Файл); Exit is that menu's last item.
menu_open() { [ "$(visible_windows)" -gt 1 ]; }
xdotool key alt Return
wait_until "the Файл menu" menu_open
xdotool key Up
exit_at=$(date +%s%N)
xdotool key Return
# How soon is a figure for a person to read, not a check: a busy machine may take its time.
wait_viewer_ended "the viewer to end after Exit"
echo "  ended $((($(date +%s%N) - exit_at) / 1000000)) ms after Exit"

echo "== a name that is not UTF-8 on the command line; chords with Ctrl type nothing"
odd=$work/$'bad_\xff.buf'
"$tirgen" --seed 6 40 "$odd" >/dev/null
saved=$work/chords.txt
start_loaded "$odd"
focus_main
check "the file loads with no error box" "1" "$(visible_windows)"
# The usual zoom keys, on the Latin layout and on the Russian one (Ctrl+Б, Ctrl+Ю). A change of
# layout reaches the viewer among the keys, in the order it was made.
xdotool key ctrl+1 ctrl+0 ctrl+equal ctrl+minus ctrl+period ctrl+shift+1 ctrl+KP_Add \
  ctrl+KP_Subtract
if setxkbmap -layout ru,us 2>/dev/null; then
  xdotool key ctrl+Cyrillic_be ctrl+Cyrillic_yu ctrl+1
  setxkbmap -layout us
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
