#!/usr/bin/env bash
# tirdump's CSV of many files: one process against one a file under xargs -P; then records a
# second into one ClickHouse server and into a cluster of two shards, the README's way, against
# clickhouse-client reading the same CSV from files (the floor). Figures only.
#
# usage: scripts/bench-clickhouse.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
PATH=$build/bin:$PATH:/usr/sbin
if ! command -v clickhouse-server > /dev/null || ! command -v clickhouse-client > /dev/null; then
  echo "clickhouse: not installed (scripts/deps.sh bench), skipped"
  exit 0
fi
jobs=$(nproc)

# N files of R records each, made once and kept: $build/bench/files-N-R/*.buf, their CSV beside.
files_of() {
  local dir=$build/bench/files-$1-$2 i
  if [ ! -f "$dir/done" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    for i in $(seq "$1"); do
      tirgen --seed "$i" "$2" "$dir/calls-$i.buf"
      tirdump --csv -o "$dir/calls-$i.csv" "$dir/calls-$i.buf"
    done
    touch "$dir/done"
  fi
  echo "$dir"
}

# The best of three runs of a command, in milliseconds.
best_ms() {
  local best="" start end ms
  for _ in 1 2 3; do
    "${before[@]}"
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
before=(true)

# "NAME: MS ms, RATE records/s" for `records` records.
report() { awk -v n="$1" -v ms="$2" -v r="$3" 'BEGIN {
  if (ms < 1) ms = 1
  printf "%-44s %6d ms, %6.2f M records/s\n", n ":", ms, r / ms / 1000
}'; }

one_process() { tirdump --csv "$dir"/*.buf > /dev/null; }
one_a_file() {
  printf '%s\n' "$dir"/*.buf | xargs -P "$jobs" -n 1 sh -c 'tirdump --csv "$0" > /dev/null'
}
for shape in "8 1000000" "200 10000"; do
  read -r count records <<< "$shape"
  dir=$(files_of "$count" "$records")
  total=$((count * records))
  echo "== tirdump --csv of $count files of $records records, to /dev/null"
  report "tirdump --csv FILES (one process)" "$(best_ms one_process)" "$total"
  report "xargs -P $jobs, one tirdump a file" "$(best_ms one_a_file)" "$total"
done

# The servers, in a folder and on ports of their own, stopped however this ends.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tirview-bench-clickhouse.XXXXXX")
cleanup() {
  local server
  for server in one shard1 shard2; do scripts/clickhouse.sh stop "$tmp/$server" || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
read -r one shard1 shard2 <<< "$(scripts/clickhouse.sh ports 3)"
scripts/clickhouse.sh start "$tmp/one" "$one"
scripts/clickhouse.sh start "$tmp/shard1" "$shard1" "$shard1" "$shard2"
scripts/clickhouse.sh start "$tmp/shard2" "$shard2" "$shard1" "$shard2"
for port in $one $shard1 $shard2; do
  tirdump --schema clickhouse | clickhouse-client --port "$port"
done
insert() { clickhouse-client --port "$1" --query "INSERT INTO calls FORMAT CSVWithNames"; }
# Each run starts from empty tables.
empty_tables() {
  local port
  for port in $one $shard1 $shard2; do clickhouse-client --port "$port" --query "TRUNCATE TABLE calls"; done
}
before=(empty_tables)

# The README's rule: the first, third… file to shard 1, the second, fourth… to shard 2.
split_files() {
  local ext=$1
  printf '%s\n' "$dir"/*."$ext" | awk -v a="$shard1" -v b="$shard2" '{ print (NR % 2 ? a : b), $0 }'
}
export -f insert
one_from_tirdump() { tirdump --csv "$dir"/*.buf | insert "$one"; }
one_from_csv() { for f in "$dir"/*.csv; do insert "$one" < "$f"; done; }
shards_from_tirdump() {
  split_files buf | xargs -P 4 -L 1 bash -o pipefail -c 'tirdump --csv "$1" | insert "$0"'
}
shards_from_csv() { split_files csv | xargs -P 4 -L 1 bash -c 'insert "$0" < "$1"'; }

dir=$(files_of 4 1000000)
total=$((4 * 1000000))
echo "== into ClickHouse $(clickhouse-client --port "$one" --query 'SELECT version()'), 4 files of 1000000 records"
report "one server, tirdump --csv FILES | client" "$(best_ms one_from_tirdump)" "$total"
report "one server, client < FILE.csv in turn" "$(best_ms one_from_csv)" "$total"
report "two shards, tirdump | client, xargs -P 4" "$(best_ms shards_from_tirdump)" "$total"
report "two shards, client < FILE.csv, xargs -P 4" "$(best_ms shards_from_csv)" "$total"
held=$(clickhouse-client --port "$shard1" --query "SELECT count() FROM remote('127.0.0.1:$shard1,127.0.0.1:$shard2', default, calls)")
[ "$held" = "$total" ] || echo "two shards hold $held records, not $total"
