#!/usr/bin/env bash
# Benchmarks: core's decode and format throughput, tirdump against xxd over one file, then the
# viewer's window over 1,000,000 and 10,000,000 records, and the CPU a key costs the viewer on
# an X server against glogg.
# Figures only; nothing here passes or fails on speed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench

# TIRVIEW_BUILD_DIR picks another build folder than build/.
build=${TIRVIEW_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"

echo "== core: decode + format, one core; the text area's document"
"$build"/bin/core_bench

echo "== core: the summary of 10,000,000 records, each its own number, on cores 0-3 (goal: 0.3 s)"
taskset -c 0-3 "$build"/bin/core_bench --benchmark_filter='Summary10M'

echo "== core: a document of 10,000,000 records made in memory"
"$build"/bin/document_load_bench 10000000

echo "== core: 10,000,000 records of random bytes, each line through the document against its own"
"$build"/bin/exact_lines_bench 10000000 || true

mkdir -p "$build"/bench
# The input file of $1 records, made once and kept in the build folder.
records_file() {
  local file="$build"/bench/records-$1.buf
  if [ ! -f "$file" ]; then
    echo "== making $file" >&2
    "$build"/bin/tirgen --seed 1 "$1" "$file.part"
    mv "$file.part" "$file"
  fi
  echo "$file"
}

records=1000000
input=$(records_file $records)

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

# The window's load of 10M records, against the commit before the records were packed, built
# once into the build folder from its own sources with today's ui_bench (its --load mode), the
# best of five runs each, taken in turn.
reference_commit=3297c3f^
reference_load() {
  local src="$build"/reference ours theirs
  if [ ! -x "$src"/build/bin/ui_bench ]; then
    rm -rf "$src" && mkdir -p "$src"
    if ! git archive "$reference_commit" | tar -x -C "$src" ||
       ! cp bench/ui/ui_bench.cpp "$src"/bench/ui/ ||
       ! echo 'target_compile_definitions(ui_bench PRIVATE TIRDUMP_PATH="tirdump")' >> "$src"/bench/ui/CMakeLists.txt ||
       ! cmake -S "$src" -B "$src"/build -DCMAKE_BUILD_TYPE=Release > /dev/null ||
       ! cmake --build "$src"/build -j"$(nproc)" --target ui_bench > /dev/null; then
      echo "reference: FAILED (could not build $reference_commit)"
      return 0
    fi
  fi
  ours="" theirs=""
  for _ in 1 2 3 4 5; do
    theirs+=" $(QT_QPA_PLATFORM=offscreen "$src"/build/bin/ui_bench --load "$1" 1000 2>/dev/null | awk '{print $3}')"
    ours+=" $(QT_QPA_PLATFORM=offscreen "$build"/bin/ui_bench --load "$1" 200 2>/dev/null | awk '{print $3}')"
  done
  awk -v o="$ours" -v t="$theirs" 'function best(list,   n, v, i, b) {
      n = split(list, v, " "); b = ""
      for (i = 1; i <= n; i++) if (b == "" || v[i] + 0 < b) b = v[i] + 0
      return b
    } BEGIN {
      o = best(o); t = best(t)
      if (o == "" || t == "" || t <= 0) { print "window load: FAILED (no figure)"; exit }
      printf "window load:       %8.1f ms, before %.1f ms: %.2f x (goal <= 0.5; best of 5 each)\n", o, t, o / t
    }'
}

# The viewer: loads through the real window against setPlainText of the same text, the
# longest gap between hand-overs, Ctrl+End, Select All + Copy and Save As (against tirdump);
# the 30M and 100M loads against their memory goals; in Russian
# settings and in C, since the children print their figures the same way in every locale.
if [ -x "$build"/bin/ui_bench ]; then
  large=$(records_file 10000000)
  for locale in ru_RU.UTF-8 C.UTF-8; do
    echo "== viewer, offscreen, LC_ALL=$locale"
    LC_ALL=$locale QT_QPA_PLATFORM=offscreen "$build"/bin/ui_bench "$input" "$large" 2>/dev/null
  done
  echo "== viewer, 10,000,000 records against the commit before the packed store"
  reference_load "$large"
  echo "== viewer, 30,000,000 records"
  huge=$(records_file 30000000)
  QT_QPA_PLATFORM=offscreen "$build"/bin/ui_bench --load "$huge" 450 2>/dev/null
  echo "== viewer, 100,000,000 records (a sparse file of zero bytes; goal: within 30 s)"
  sparse="$build"/bench/sparse-100000000.buf
  [ -f "$sparse" ] || truncate -s 4400000000 "$sparse"
  QT_QPA_PLATFORM=offscreen "$build"/bin/ui_bench --load "$sparse" 1434 2>/dev/null
fi

# The text area with one line of 10,000,000 characters, Cyrillic, Latin and tabs: paints, keys.
if [ -x "$build"/bin/long_line_bench ]; then
  echo "== text area, one long line, offscreen"
  QT_QPA_PLATFORM=offscreen "$build"/bin/long_line_bench 2>/dev/null
fi

# Find over 10,000,000 lines against grep -F -c over a text of as many lines, on 1 core and 4.
text="$build"/bench/records-10000000.txt
[ -f "$text" ] || LC_ALL=C.UTF-8 "$build"/bin/tirdump -o "$text" "$(records_file 10000000)"
for cores in 0 0-3; do
  echo "== Find against grep -F -c, cores $cores (goal: Find <= 1.5 x grep)"
  grep_text() { taskset -c "$cores" grep -F -c "31.12.2023 23:59" "$text" > /dev/null || true; }
  grep_ms=$(best_of_3 grep_text)
  echo "grep -F -c:        $grep_ms ms"
  # Google Benchmark's lines: name, wall time, its unit, ...; the best of three repetitions.
  taskset -c "$cores" "$build"/bin/core_bench --benchmark_filter='FindAbsent(Match|Ignore)Case10M/' \
      --benchmark_repetitions=3 --benchmark_report_aggregates_only=false 2>/dev/null |
    awk -v g="$grep_ms" '$1 ~ /^BM_/ && $1 !~ /_(mean|median|stddev|cv)$/ {
        name = $1; sub(/^BM_FindAbsent/, "", name); sub(/10M\/.*$/, "", name)
        ms = $2 * ($3 == "s" ? 1000 : $3 == "us" ? 0.001 : 1)
        if (!(name in best) || ms < best[name]) best[name] = ms
      } END {
        for (name in best)
          printf "Find, %-11s %6.0f ms: %.2f x grep (goal <= 1.5)\n", name ":", best[name], (g > 0 ? best[name] / g : 0)
      }'
done

# PageDown and Ctrl+End after a load of 10,000,000 records, the viewer against glogg over the
# same lines, in windows of one size on an X server of their own with a window manager.
echo "== keys after a load of 10,000,000 records, CPU a key, against glogg"
scripts/bench-keys.sh "$build" "$(records_file 10000000)" "$text"
