#!/usr/bin/env bash
# Benchmarks: core's decode and format throughput, tirdump against xxd over one file, tirdump over
# many files and into ClickHouse, then the viewer's window over 1,000,000 and 10,000,000 records,
# Find, the filter and the load against grep and cat over the same lines, and the CPU a key costs
# the viewer on an X server (one of its own) against glogg.
# Figures only; nothing here passes or fails on speed. Each goal is printed as a ratio of two
# figures of this run over the same number of lines.
#
# The CPUs: those this script may run on (its caller's affinity: `taskset -c 2-14 make bench`),
# or TIRVIEW_BENCH_CPUS (a list such as 4-7 or 2,5,9,11). "One core" is the first of them,
# "4 cores" the first four. TIRVIEW_BENCH_RUNS (5) sets the runs of which the best is taken.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench

# TIRVIEW_BUILD_DIR picks another build folder than build/.
build=${TIRVIEW_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"

# The CPUs given, one a word: 2-4,7 becomes 2 3 4 7.
cpu_words() {
  local part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
given=${TIRVIEW_BENCH_CPUS:-$(taskset -pc $$ | sed 's/.*: //')}
read -r -a cpus <<<"$(cpu_words "$given" | tr '\n' ' ')"
one=${cpus[0]}
four=$(IFS=,; echo "${cpus[*]:0:4}")
runs=${TIRVIEW_BENCH_RUNS:-5}
export KEY_CORES=$four
echo "== CPUs given: $given ($(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc --all) on the machine);"
echo "   one core: $one, 4 cores: $four; the best of $runs runs; load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Runs "$@" on the 4 cores.
on_four() { taskset -c "$four" "$@"; }

echo "== core: decode + format, one core; the text area's document"
on_four "$build"/bin/core_bench --benchmark_filter=-'Find|Filter' 

echo "== core: the summary of 10,000,000 records, each its own number, on cores 0-3 (goal: 0.3 s)"
taskset -c 0-3 "$build"/bin/core_bench --benchmark_filter='Summary10M'

echo "== core: a document of 10,000,000 records made in memory"
on_four "$build"/bin/document_load_bench 10000000

echo "== core: 10,000,000 records of random bytes, each line through the document against its own"
on_four "$build"/bin/exact_lines_bench 10000000 || true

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

# The best of $runs runs of a command, in milliseconds: other work on the machine only adds.
best_of_3() {
  local best="" start end ms
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

tirdump_to_null() { LC_ALL=ru_RU.UTF-8 on_four "$build"/bin/tirdump "$input" > /dev/null; }
tirdump_to_file() { LC_ALL=ru_RU.UTF-8 on_four "$build"/bin/tirdump -o "$build"/bench/records.txt "$input"; }
xxd_to_null() { on_four xxd -c 44 "$input" > /dev/null; }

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

# Many files through tirdump, and their records into ClickHouse: one server and two shards.
scripts/bench-clickhouse.sh "$build"

# The window's load of 10M records, against the commit before the records were packed, built
# once into the build folder from its own sources with today's ui_bench (its --load mode), the
# best of five runs each, taken in turn.
reference_commit=3297c3f^
reference_load() {
  local src="$build"/reference ours theirs
  if [ ! -x "$src"/build/bin/ui_bench ]; then
    rm -rf "$src" && mkdir -p "$src"
    # Today's ui_bench names the core's headers by room; the old tree has them in one folder.
    if ! git archive "$reference_commit" | tar -x -C "$src" ||
       ! mkdir -p "$src"/core/include/tirview/core/record ||
       ! for header in record record_line; do
           echo "#include \"tirview/core/$header.h\"" > "$src/core/include/tirview/core/record/$header.h"
         done ||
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
    theirs+=" $(QT_QPA_PLATFORM=offscreen on_four "$src"/build/bin/ui_bench --load "$1" 1000 2>/dev/null | awk '/^window load/ {print $3}')"
    ours+=" $(QT_QPA_PLATFORM=offscreen on_four "$build"/bin/ui_bench --load "$1" 200 2>/dev/null | awk '/^window load/ {print $3}')"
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
    LC_ALL=$locale QT_QPA_PLATFORM=offscreen on_four "$build"/bin/ui_bench "$input" "$large" 2>/dev/null
  done
  echo "== viewer, 10,000,000 records against the commit before the packed store"
  reference_load "$large"
  echo "== viewer, 30,000,000 records"
  huge=$(records_file 30000000)
  QT_QPA_PLATFORM=offscreen on_four "$build"/bin/ui_bench --load "$huge" 450 2>/dev/null
  echo "== viewer, 100,000,000 records (a sparse file of zero bytes; goal: within 30 s)"
  sparse="$build"/bench/sparse-100000000.buf
  [ -f "$sparse" ] || truncate -s 4400000000 "$sparse"
  QT_QPA_PLATFORM=offscreen on_four "$build"/bin/ui_bench --load "$sparse" 1434 2>/dev/null
fi

# The text area with one line of 10,000,000 characters, Cyrillic, Latin and tabs: paints, keys.
if [ -x "$build"/bin/long_line_bench ]; then
  echo "== text area, one long line, offscreen"
  QT_QPA_PLATFORM=offscreen on_four "$build"/bin/long_line_bench 2>/dev/null
fi

# Find and the filter over 10,000,000 lines against grep over a text of the same lines (made by
# tirdump in Russian settings, as the benchmark's document shows them), on one core and on 4;
# Find also over 30,000,000 lines, how its shares hold up.
text="$build"/bench/records-10000000.txt
[ -f "$text" ] || LC_ALL=ru_RU.UTF-8 "$build"/bin/tirdump -o "$text" "$(records_file 10000000)"
number=5555555555555555 date="31.12.2023 23:59"
# The best wall time in ms of each Google Benchmark of core_bench matching $2, run on cores $1,
# one "NAME MS" a line (NAME without BM_ and /real_time).
core_best() {
  taskset -c "$1" "$build"/bin/core_bench --benchmark_filter="$2" \
      --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=false 2>/dev/null |
    awk '$1 ~ /^BM_/ && $1 !~ /_(mean|median|stddev|cv)$/ {
        name = $1; sub(/^BM_/, "", name); sub(/\/.*$/, "", name)
        ms = $2 * ($3 == "s" ? 1000 : $3 == "us" ? 0.001 : 1)
        if (!(name in best) || ms < best[name]) best[name] = ms
      } END { for (name in best) print name, best[name] }'
}
figure() { awk -v n="$1" '$1 == n { print $2 }' <<<"$2"; }
# Into a file: GNU grep with its output on /dev/null stops at the first match, even with -c.
grep_count() { taskset -c "$one" grep -F -c "$1" "$text" > "$build"/bench/grep.out || true; }
grep_number_ms=$(best_of_3 grep_count "$number")
grep_date_ms=$(best_of_3 grep_count "$date")
find_pattern='Find(NearEndMatchCase|AbsentMatchCase)(10M|30M)/'
find_one=$(core_best "$one" "$find_pattern")
find_four=$(core_best "$four" "$find_pattern")
echo "== Find round 10,000,000 lines against grep -F -c over their text (grep on one core)"
echo "grep -F -c, a 16-digit number: $grep_number_ms ms; a date-time: $grep_date_ms ms"
for kind in number date; do
  name=FindNearEndMatchCase10M grep_ms=$grep_number_ms
  [ $kind = date ] && name=FindAbsentMatchCase10M grep_ms=$grep_date_ms
  awk -v k="$kind" -v o="$(figure $name "$find_one")" -v f="$(figure $name "$find_four")" -v g="$grep_ms" 'BEGIN {
    if (g <= 0) g = 1
    printf "Find, a %-6s one core %6.0f ms: %.2f x grep (goal <= 1.0); 4 cores %6.0f ms: %.2f x grep (goal <= 0.3)\n",
      k ":", o, o / g, f, f / g
  }'
done
echo "== Find's shares: 4 cores against one, the same lines (goal >= 3.4 x at 10M and at 30M)"
for size in 10M 30M; do
  for name in FindAbsentMatchCase$size FindNearEndMatchCase$size; do
    awk -v n="$name" -v o="$(figure $name "$find_one")" -v f="$(figure $name "$find_four")" 'BEGIN {
      printf "%-26s one core %6.0f ms, 4 cores %6.0f ms: %.2f x\n", n ":", o, f, (f > 0 ? o / f : 0)
    }'
  done
done

echo "== the filter of 10,000,000 lines on 4 cores against grep -F -c over their text (one core)"
filter_four=$(core_best "$four" 'Filter(Number|AbsentDate|AbsentWord)10M/')
first_number=$(sed -n 1p "$text" | awk -F' [|] ' '{ gsub(/ /, "", $2); print $2 }')
grep_filter_number=$(best_of_3 grep_count "$first_number")
grep_filter_date=$grep_date_ms
grep_filter_word=$(best_of_3 grep_count "Звонок")
for row in "FilterNumber10M a-number 150 $grep_filter_number" "FilterAbsentDate10M a-date 200 $grep_filter_date" \
           "FilterAbsentWord10M a-word 50 $grep_filter_word"; do
  read -r name what goal grep_ms <<<"$row"
  awk -v w="${what//-/ }" -v t="$(figure "$name" "$filter_four")" -v goal="$goal" -v g="$grep_ms" 'BEGIN {
    printf "filter, %-9s %6.1f ms (goal <= %d ms: %.2f of it); grep -F -c %d ms: %.2f x grep\n",
      w ":", t, goal, t / goal, g, (g > 0 ? t / g : 0)
  }'
done

# A load of 10,000,000 records through the window, from the process's start to the lines shown,
# against reading the file and an empty window's start, in the Russian settings and in others.
echo "== the load of 10,000,000 records against cat of the file and an empty window's start"
large=$(records_file 10000000)
cat_file() { taskset -c "$four" cat "$large" > /dev/null; }
cat_ms=$(best_of_3 cat_file)
# The best of $runs runs of the figure after "$1" at the start of a line of ui_bench's, the
# command being the rest.
best_line() {
  local what=$1 list=""
  shift
  for _ in $(seq "$runs"); do
    list+=" $(QT_QPA_PLATFORM=offscreen "$@" 2>/dev/null |
      awk -v w="$what" 'index($0, w) == 1 { print $(split(w, words, " ") + 1) }')"
  done
  awk -v l="$list" 'BEGIN {
    n = split(l, v, " "); b = ""
    for (i = 1; i <= n; i++) if (b == "" || v[i] + 0 < b) b = v[i] + 0
    print (b == "" ? 0 : b)
  }'
}
empty_ms=$(best_line "empty start:" taskset -c "$four" "$build"/bin/ui_bench --empty)
echo "cat FILE > /dev/null, 4 cores: $cat_ms ms; an empty window's start: $empty_ms ms"
ru_ms=""
for locale in ru_RU.UTF-8 C.UTF-8 en_US.UTF-8; do
  process_ms=$(best_line "shown:" env LC_ALL=$locale taskset -c "$four" "$build"/bin/ui_bench --load "$large" 200)
  [ -z "$ru_ms" ] && ru_ms=$process_ms
  awk -v l="$locale" -v p="$process_ms" -v c="$cat_ms" -v e="$empty_ms" -v r="$ru_ms" 'BEGIN {
    printf "load, 4 cores, LC_ALL=%-11s %6.0f ms: %.2f x (cat + empty start) (goal <= 2); %.2f x ru_RU (goal <= 1.2)\n",
      l ":", p, p / (c + e > 0 ? c + e : 1), p / (r > 0 ? r : 1)
  }'
done
one_ms=$(best_line "window load:" env LC_ALL=ru_RU.UTF-8 taskset -c "$one" "$build"/bin/ui_bench --load "$large" 200)
awk -v t="$one_ms" 'BEGIN { printf "load, one core, the load alone: %.0f ms (goal <= 1000 ms: %.2f of it)\n", t, t / 1000 }'

# PageDown and Ctrl+End after a load of 10,000,000 records, the viewer against glogg over the
# same lines, in windows of one size on an X server of their own with a window manager.
echo "== keys after a load of 10,000,000 records, CPU a key, against glogg"
scripts/bench-keys.sh "$build" "$(records_file 10000000)" "$text"
