#!/usr/bin/env bash
# The analyst's desk on a real X server under a window manager: three files named on the
# command line load as one text, Сводка (Ctrl+I) opens, and its tables copied with Ctrl+A and
# Ctrl+C, pasted into the text and saved, hold the figures of the three files' records.
# Every step waits for the state it needs (a title, a window, a file), never for a time.
#
# usage: summary_test.sh BIN_DIR
# Exits 77 (skipped) when the X server or the window manager cannot run here, except under CI.
set -uo pipefail

bin=${1:?usage: summary_test.sh BIN_DIR}
viewer=$bin/tirview
session_name=tirview-summary
# shellcheck source=session.sh
. "$(dirname "$0")/session.sh"

cannot_run() {
  echo "summary desktop test cannot run: $*" >&2
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
}

check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    echo "ok:   $1"
  else
    echo "FAIL: $1: expected"
    echo "$2" | head -30
    echo "got:"
    echo "$3" | head -30
    failures=$((failures + 1))
  fi
}

for tool in Xvfb openbox xdotool xprop import convert iconv; do
  command -v "$tool" >/dev/null || cannot_run "$tool is not installed (scripts/deps.sh installs it)"
done
[ -x "$viewer" ] && [ -x "$bin/tirgen" ] && [ -x "$bin/tirdump" ] || cannot_run "the programs are missing"

own_home
start_x 1024 768 10

# Three files of calls over a few days; the second ends in a short tail.
"$bin/tirgen" --seed 11 700 "$work/a.buf" >/dev/null
"$bin/tirgen" --seed 12 500 "$work/b.buf" >/dev/null
printf 'tail' >>"$work/b.buf"
"$bin/tirgen" --seed 13 900 "$work/c.buf" >/dev/null

# The hour table worked out apart from the viewer: tirdump's CSV rows, the hour of each start.
expected_hours=$( {
  echo "Час	Звонков"
  "$bin/tirdump" --csv "$work/a.buf" "$work/b.buf" "$work/c.buf" | tr -d '\r' |
    awk -F, 'NR > 1 { n[substr($3, 12, 2) + 0]++ } END { for (h = 0; h < 24; h++) print h "\t" n[h] + 0 }'
} )
expected_calls=$(( $("$bin/tirdump" --csv "$work/a.buf" "$work/b.buf" "$work/c.buf" | wc -l) - 1 ))

"$viewer" "$work/a.buf" "$work/b.buf" "$work/c.buf" 2>>"$work/viewer.log" &
viewer_pid=$!
pids+=("$viewer_pid")
win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$viewer_pid" --name . | head -1)
[ -n "$win" ] || { echo "FAIL: the main window did not appear"; exit 1; }
loaded() { xdotool getwindowname "$win" 2>/dev/null | grep -q "файлов: 3"; }
poll 20 loaded
check "the title counts the three files" "yes" "$(loaded && echo yes || echo no)"

# Save As of the loaded text writes what tirdump writes of the three files.
save_as() {  # save_as FILE: Ctrl+S, the name typed once the dialog is up, then its file
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  xdotool key ctrl+s
  local dialog
  dialog=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$viewer_pid" --name "^Сохранить как$" | head -1)
  [ -n "$dialog" ] || { echo "FAIL: the Save dialog did not appear"; exit 1; }
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
  xdotool type --delay 2 "$1"
  xdotool key Return
  poll 20 saved "$1"
}
gone_dialog() { ! xdotool search --all --onlyvisible --pid "$viewer_pid" --name "^Сохранить как$" >/dev/null 2>&1; }
saved() { [ -s "$1" ] && gone_dialog; }
# The load has ended once the text area is back: Save As waits for nothing then, and the file
# holds every record of the three files.
"$bin/tirdump" -o "$work/tirdump.txt" "$work/a.buf" "$work/b.buf" "$work/c.buf"
whole() { save_as "$work/loaded.txt"; cmp -s "$work/loaded.txt" "$work/tirdump.txt" || { rm -f "$work/loaded.txt"; false; }; }
for _ in $(seq 10); do whole && break; done
check "Save As after tirview A B C writes tirdump A B C's bytes" "same" \
  "$(cmp -s "$work/loaded.txt" "$work/tirdump.txt" && echo same || echo different)"

# Сводка is there once the load has ended (it waits with the text area): asked again until
# its window shows.
summary=""
for _ in $(seq 20); do
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  xdotool key ctrl+i
  summary=$(timeout 2 xdotool search --all --sync --onlyvisible --pid "$viewer_pid" --name "^Сводка$" | head -1)
  [ -n "$summary" ] && break
done
[ -n "$summary" ] || { echo "FAIL: the summary did not appear"; exit 1; }
# Keys go to it once it is the active window and has drawn its figures.
active() { [ "$(xdotool getactivewindow 2>/dev/null)" == "$summary" ]; }
drawn() {
  import -window "$summary" "$work/summary.png" 2>/dev/null &&
    [ "$(convert "$work/summary.png" -fill white +opaque black -format '%[fx:mean>0.5]' info:)" == 1 ]
}
poll 10 active || xdotool windowactivate --sync "$summary" >/dev/null 2>&1
poll 10 drawn
check "the summary is active and drawn" "yes" "$(active && drawn && echo yes || echo no)"
# The copy is the summary's own, of all its tables; Esc closes it and the text area has the
# focus again, where the copy replaces the text.
xdotool key ctrl+a ctrl+c Escape
gone() { ! xdotool search --all --onlyvisible --pid "$viewer_pid" --name "^Сводка$" >/dev/null 2>&1; }
poll 10 gone
xdotool windowactivate --sync "$win" >/dev/null 2>&1
xdotool key ctrl+a ctrl+v
save_as "$work/copied.txt"

copied=$(iconv -f cp1251 -t utf-8 "$work/copied.txt" 2>/dev/null | tr -d '\r')
table() { awk -v t="$1" '$0 == t { on = 1; next } on && $0 == "" { exit } on { print }' <<<"$copied"; }
check "the copied hour table holds each hour's calls of the three files" "$expected_hours" \
  "$(table "Звонки по часам")"
check "the copied totals count every call" "Звонков	$expected_calls" "$(table "Итоги" | sed -n 2p)"
check "the copied file table names each file with its calls" \
  "$(printf 'Файл\tЗвонков\na.buf\t700\nb.buf\t500\nc.buf\t900')" "$(table "Файлы")"

kill "$viewer_pid" 2>/dev/null
if [ "$failures" -gt 0 ]; then
  echo "$failures summary desktop check(s) failed; the viewer said:"
  cat "$work/viewer.log"
  exit 1
fi
echo "summary desktop checks passed"
