#!/usr/bin/env bash
# The CPU a key costs the viewer against glogg, both in windows of the same size on an X server
# of their own with a window manager, as a person sees them: PageDown N times, then Ctrl+End and
# Ctrl+Home in turn, after a load of the same records (the viewer's buffer file, glogg the text
# tirdump makes of it). Figures only; nothing here passes or fails on speed.
#
# usage: bench-keys.sh BUILD_DIR RECORDS.buf RECORDS.txt
# KEYS (200) keys a series, KEY_DELAY_MS (40) between keys, KEY_LOCALES (ru_RU.UTF-8 C.UTF-8)
# the viewer's locales, KEY_SHOTS (a folder) takes screenshots there, KEY_PERF (a folder)
# records a profile of the viewer's key series there.
set -euo pipefail
build=$1 buf=$2 txt=$3
keys=${KEYS:-200}
delay=${KEY_DELAY_MS:-40}
locales=${KEY_LOCALES:-ru_RU.UTF-8 C.UTF-8}
shots=${KEY_SHOTS:-}
cores=${KEY_CORES:-$(taskset -pc $$ | sed "s/.*: //")}
width=1200 height=800
# The figures are worked out and printed in C, whatever the locale the programs run in.
export LC_NUMERIC=C
tick=$(getconf CLK_TCK)

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo"
rm -f "$fifo"
export DISPLAY=:$number
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
app=""
config=$(mktemp -d)
trap 'kill $app $wm $xvfb 2>/dev/null || true; rm -rf "$config"' EXIT
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

# The user and system CPU time of process $1 so far, in clock ticks, every thread's.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits until process $1 has used under 20 ms of CPU in each of 3 seconds in a row: its load
# and whatever follows it are over.
wait_idle() {
  local calm=0 before after
  for _ in $(seq 600); do
    before=$(cpu_ticks "$1")
    sleep 1
    after=$(cpu_ticks "$1")
    if [ $(( (after - before) * 1000 / tick )) -lt 20 ]; then calm=$((calm + 1)); else calm=0; fi
    [ $calm -ge 3 ] && return 0
  done
  echo "process $1 never went idle" >&2
  return 1
}

# Starts "$@" pinned to the cores as $app, waits for its window $win and sets it to the size.
start_app() {
  XDG_CONFIG_HOME=$config taskset -c $cores "$@" >/dev/null 2>&1 &
  app=$!
  # sed reads every line: head would leave xdotool writing into a closed pipe.
  win=$(timeout 60 xdotool search --sync --onlyvisible --pid "$app" | sed -n 1p)
  xdotool windowmove --sync "$win" 40 40
  xdotool windowsize --sync "$win" $width $height
}

# The keys of one series: PageDown N times, or Ctrl+End and Ctrl+Home in turn N times.
series_keys() {
  if [ "$1" = pagedown ]; then
    for _ in $(seq "$keys"); do printf 'Next '; done
  else
    for _ in $(seq $((keys / 2))); do printf 'ctrl+End ctrl+Home '; done
  fi
}

# CPU ms a key of series $2 costs process $1: the CPU over the series and a second after it,
# less what the same span costs when idle (timers, the caret's blink).
series_ms() {
  local pid=$1 before start spent idle
  local -a list
  read -r -a list <<<"$(series_keys "$2")"
  before=$(cpu_ticks "$pid")
  start=$(now_ms)
  xdotool key --delay "$delay" "${list[@]}"
  sleep 1
  spent=$(( $(cpu_ticks "$pid") - before ))
  local span=$(( $(now_ms) - start ))
  before=$(cpu_ticks "$pid")
  sleep "$(awk -v ms=$span 'BEGIN { printf "%.3f", ms / 1000 }')"
  idle=$(( $(cpu_ticks "$pid") - before ))
  awk -v s=$spent -v i=$idle -v t="$tick" -v n=${#list[@]} 'BEGIN {
    ms = (s - i) * 1000 / t / n
    printf "%.3f", ms < 0 ? 0 : ms
  }'
}

# The lower of two runs of series_ms: other work on the machine only ever adds.
per_key_ms() {
  local first second
  first=$(series_ms "$@")
  second=$(series_ms "$@")
  awk -v a="$first" -v b="$second" 'BEGIN { printf "%.3f", a < b ? a : b }'
}

# Clicks into the window's text area at ($2, $3), then measures both series; prints
# "PAGEDOWN_MS CTRL_END_MS". With a name in $4, screenshots go to $KEY_SHOTS/$4-*.png and,
# for the viewer, profiles of the series to $KEY_PERF/$4-*.data (their figures include perf's).
measure() {
  local win=$1
  xdotool mousemove --window "$win" "$2" "$3" click 1
  sleep 0.5
  [ "$(xdotool getactivewindow)" = "$win" ] || echo "warning: window $win is not active" >&2
  shot "$4" loaded
  local page end
  page=$(profiled "$4-pagedown" per_key_ms "$app" pagedown)
  shot "$4" paged
  end=$(profiled "$4-ends" per_key_ms "$app" ends)
  xdotool key ctrl+End
  sleep 0.5
  shot "$4" end
  echo "$page $end"
}

# Runs "${@:2}", under perf when KEY_PERF is set and $1 names a series of the viewer's.
profiled() {
  if [ -z "${KEY_PERF:-}" ] || [[ $1 == glogg* ]]; then
    "${@:2}"
    return
  fi
  perf record --call-graph dwarf,16384 -o "$KEY_PERF/$1.data" -p "$app" >/dev/null 2>&1 &
  local perf=$!
  sleep 0.5
  "${@:2}"
  kill -INT $perf
  wait $perf || true
}

shot() {
  [ -n "$shots" ] && [ -n "$1" ] || return 0
  import -window root "$shots/$1-$2.png"
}

# Prints the size of window $win as the X server has it, for $1.
window_size() {
  xwininfo -id "$win" | awk -v name="$1" '/Width:/ { w = $2 } /Height:/ { h = $2 } END {
    printf "%s window: %sx%s\n", name, w, h
  }'
}

# Ends the application started last.
stop_app() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

[ -n "$shots" ] && mkdir -p "$shots"
[ -n "${KEY_PERF:-}" ] && mkdir -p "$KEY_PERF"
echo "window ${width}x$height (client area), cores $cores, $keys keys a series, ${delay} ms apart,"
echo "the lower of two series; in such a window the viewer shows 47 lines of 13 px, glogg 33"

# glogg first: its figures are the yardstick of every locale's.
start_app /usr/bin/glogg -m -n "$txt"
wait_idle "$app"
window_size glogg
read -r g_page g_end <<<"$(measure "$win" $((width / 2)) $((height / 4)) glogg)"
stop_app
printf 'glogg (%s lines):     PageDown %s ms, Ctrl+End/Home %s ms CPU a key\n' \
  "$(wc -l <"$txt")" "$g_page" "$g_end"

for locale in $locales; do
  start_app env LC_ALL="$locale" "$build"/bin/tirview "$buf"
  wait_idle "$app"
  window_size tirview
  read -r t_page t_end <<<"$(measure "$win" $((width / 2)) $((height / 2)) "tirview-$locale")"
  stop_app
  printf 'tirview, LC_ALL=%s: PageDown %s ms, Ctrl+End/Home %s ms CPU a key\n' \
    "$locale" "$t_page" "$t_end"
  awk -v tp="$t_page" -v gp="$g_page" -v te="$t_end" -v ge="$g_end" 'BEGIN {
    printf "ratio tirview/glogg: PageDown %.2f, Ctrl+End/Home %.2f (goal <= 2 x glogg)\n",
      tp / (gp > 0 ? gp : 0.001), te / (ge > 0 ? ge : 0.001)
  }'
done
