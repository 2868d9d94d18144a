#!/usr/bin/env bash
# Benchmarks: core's decode and format throughput, then tirdump against xxd over one file.
# Figures only; nothing here passes or fails on speed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

# TIRVIEW_BUILD_DIR picks another build folder than build/.
build=${TIRVIEW_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"

echo "== core: decode + format, one core; the text area's document"
"$build"/bin/core_bench

echo "== core: a document of 10,000,000 records made in memory"
"$build"/bin/document_load_bench 10000000

records=1000000
input="$build"/bench/records-$records.buf
mkdir -p "$build"/bench
if [ ! -f "$input" ]; then
  echo "== making $input"
  "$build"/bin/tirgen --seed 1 "$records" "$input.part"
  mv "$input.part" "$input"
fi

# The best of three runs of a command, in milliseconds.
best_of_3() {
  local best="" start end ms
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

tirdump_to_null() { LC_ALL=ru_RU.UTF-8 "$build"/bin/tirdump "$input" > /dev/null; }
tirdump_to_file() { LC_ALL=ru_RU.UTF-8 "$build"/bin/tirdump -o "$build"/bench/records.txt "$input"; }
xxd_to_null() { xxd -c 44 "$input" > /dev/null; }

echo "== tirdump against xxd -c 44, $records records ($(stat -c %s "$input") bytes)"
tirdump_ms=$(best_of_3 tirdump_to_null)
xxd_ms=$(best_of_3 xxd_to_null)
file_ms=$(best_of_3 tirdump_to_file)
rm -f "$build"/bench/records.txt
echo "tirdump FILE > /dev/null:   $tirdump_ms ms"
echo "xxd -c 44 FILE > /dev/null: $xxd_ms ms"
echo "tirdump -o FILE.txt FILE:   $file_ms ms"
awk -v x="$xxd_ms" -v t="$tirdump_ms" 'BEGIN {
  if (t < 1) t = 1
  printf "ratio xxd/tirdump:          %.1f (goal: at least 10)\n", x / t
}'

# The viewer: a load through the real window against setPlainText of the same text.
if [ -x "$build"/bin/ui_bench ]; then
  echo "== viewer, $records records, offscreen"
  LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen "$build"/bin/ui_bench "$input" 2>/dev/null
fi
