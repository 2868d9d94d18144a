#!/usr/bin/env bash
# Runs the viewer under Xvfb as a person would: opens the sample through the Open dialog,
# photographs the window, then opens the About dialog and photographs that too.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build
sample=$PWD/samples/sample.buf
mkdir -p "$out"

display=:97
Xvfb $display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $viewer $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# A configuration folder of its own: the photo shows the first start, and the user's stored
# window placement is left alone.
XDG_CONFIG_HOME=$(mktemp -d) LC_ALL=ru_RU.UTF-8 build/bin/tirview &
viewer=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --class tirview | head -1)
xdotool windowfocus --sync "$win"
sleep 0.5

# Ctrl+O, the file name typed into the dialog, Enter.
xdotool key --window "$win" ctrl+o
sleep 1
xdotool type --delay 5 "$sample"
xdotool key Return
sleep 2
import -window "$win" "$out/screenshot-main.png"
echo "wrote $out/screenshot-main.png"

# The About command is the third item of the menu bar: Alt opens the bar, then Right twice.
xdotool windowfocus --sync "$win"
xdotool key --window "$win" alt
xdotool key Right Right Return
sleep 1
about=$(xdotool search --onlyvisible --class tirview | grep -vx "$win" | head -1 || true)
if [ -n "$about" ]; then
  import -window "$about" "$out/screenshot-about.png"
  echo "wrote $out/screenshot-about.png"
  xdotool key --window "$about" Return 2>/dev/null || true
else
  import -window root "$out/screenshot-about.png"
  echo "About dialog not found; wrote the whole screen to $out/screenshot-about.png"
fi
