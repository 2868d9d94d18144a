#!/usr/bin/env bash
# Benchmarks of the Windows build under Wine: tirdump.exe against xxd -c 44 on Linux over
# 1,000,000 records, and the time tirview.exe takes from its start to showing the lines of
# 1,000,000 records. Figures only; nothing here passes or fails on speed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/windows.sh >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target tirdump tirgen >/dev/null
source tests/windows/session.sh
records=1000000
input=$work/records.buf
build/bin/tirgen --seed 1 $records "$input"

ms_now() { echo $(( $(date +%s%N) / 1000000 )); }
best_of_3() {  # the best of three runs of a command, in milliseconds
  local best="" start ms
  for _ in 1 2 3; do
    start=$(ms_now)
    "$@"
    ms=$(( $(ms_now) - start ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
# The Windows programs run in Wine's ru-RU, taken from LC_ALL (no glibc locale is needed for
# it); the tools here stay in C.UTF-8, where they read the window's Cyrillic title.
export LC_ALL=C.UTF-8
wine() { LC_ALL=ru_RU.UTF-8 "$PWD/scripts/wine-run.sh" "$@"; }
wine build-windows/bin/tirdump.exe --version >/dev/null  # Wine's start-up out of the way
tirdump_null() { wine build-windows/bin/tirdump.exe "$input" >/dev/null; }
tirdump_file() { wine build-windows/bin/tirdump.exe -o "$work/records.txt" "$input"; }
wine_alone() { wine build-windows/bin/tirdump.exe --version >/dev/null; }
xxd_null() { xxd -c 44 "$input" >/dev/null; }

echo "== tirdump.exe under Wine against xxd -c 44 on Linux, $records records"
t=$(best_of_3 tirdump_null)
f=$(best_of_3 tirdump_file)
s=$(best_of_3 wine_alone)
x=$(best_of_3 xxd_null)
echo "tirdump.exe FILE > /dev/null:    $t ms"
echo "tirdump.exe -o FILE.txt FILE:    $f ms"
echo "tirdump.exe --version (Wine):    $s ms"
echo "xxd -c 44 FILE > /dev/null:      $x ms"
awk -v x="$x" -v t="$t" 'BEGIN { if (t < 1) t = 1; printf "ratio xxd/tirdump.exe:           %.1f (goal: at least 5)\n", x / t }'

echo "== tirview.exe FILE under Wine, $records records: from the start to the lines shown"
for run in 1 2 3; do
  start=$(ms_now)
  wine build-windows/bin/tirview.exe "$input" 2>/dev/null &
  pid=$!
  win=""
  for _ in $(seq 2000); do
    win=$(xdotool search --onlyvisible --classname "^tirview.exe$" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.01
  done
  up=$(( $(ms_now) - start ))
  # The text area stays hidden while a load runs: the lines are shown once its glyphs are. (The
  # window is found by its class: under a locale glibc lacks, Wine cannot encode its title.)
  shown=""
  for _ in $(seq 400); do
    dark=$(import -window "$win" png:- 2>/dev/null | convert - -crop 600x200+10+80 -colorspace gray \
      -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)
    if [ "${dark:-0}" -gt 3000 ]; then shown=$(( $(ms_now) - start )); break; fi
  done
  echo "run $run: window up after $up ms, lines shown after ${shown:-?} ms (goal: within 2000)"
  xdotool windowactivate --sync "$win" key alt+F4 >/dev/null 2>&1 || true
  wait "$pid" 2>/dev/null || true
done
