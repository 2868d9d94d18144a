#!/usr/bin/env bash
# The README's ClickHouse section, run block by block as it stands on ports and folders of its
# own: one server, then a cluster of two shards. On the sample the questions must give the
# answers the README shows; on three files made by tirgen the count, the sum of durations and
# the figures per day and per number must equal those awk makes of tirdump's CSV, for the one
# server's table and for the Distributed one on either shard. Every server started here is
# stopped on the way out, whatever failed.
#
# usage: clickhouse_test.sh SOURCE_DIR BIN_DIR   (exits 77 when ClickHouse is missing, except
# under CI, where that is a failure)
set -euo pipefail
src=$(cd "$1" && pwd)
bin=$(cd "$2" && pwd)
# Debian puts the server where a user's PATH does not look; scripts/clickhouse.sh looks there.
PATH=$PATH:/usr/sbin

if ! command -v clickhouse-server > /dev/null || ! command -v clickhouse-client > /dev/null; then
  if [ -n "${CI:-}" ]; then
    echo "FAIL: clickhouse-server and clickhouse-client are not installed (scripts/deps.sh test)"
    exit 1
  fi
  echo "SKIP: clickhouse-server and clickhouse-client are not installed (scripts/deps.sh test)"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tirview-clickhouse.XXXXXX")
# Every server whose folder lies here is stopped, then the folder goes.
cleanup() {
  local pid_file
  for pid_file in "$tmp"/*/*/server.pid; do
    [ -f "$pid_file" ] && "$src"/scripts/clickhouse.sh stop "$(dirname "$pid_file")"
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

status=0
ok() { echo "ok:   $1"; }
fail() {
  echo "FAIL: $1"
  status=1
}

# The section's blocks: block-N.sh for each sh block, block-N.text for the text block right after
# block N, if any.
awk -v dir="$tmp" '
  /^## / { inside = ($0 ~ /^## ClickHouse/) }
  !inside { next }
  /^```sh$/ { n++; out = dir "/block-" n ".sh"; next }
  /^```text$/ { out = dir "/block-" n ".text"; next }
  /^```$/ { out = ""; next }
  out != "" { print > out }
' "$src/README.md"
blocks=$(ls "$tmp"/block-*.sh | wc -l)
[ "$blocks" -ge 5 ] || { echo "FAIL: the README's ClickHouse section has $blocks blocks"; exit 1; }

# Runs README block $1 after the settings of this run, in place of the README's own (block 1).
settings=""
run_block() {
  (cd "$src" && bash -euo pipefail -c "$settings"$'\n'"$(cat "$1")")
}

# A question of the one server, put to calls_all through the port of a shard.
on_cluster() { sed -e 's/--port \$one/--port $'"$1"'/' -e 's/FROM calls /FROM calls_all /' "$2"; }

# Runs the blocks in order with `files`; each question's answer lands beside it in .out, the
# cluster's in .shard1 and .shard2.
run_way() {
  local name=$1 files=$2 block n ports
  read -r -a ports <<< "$("$src"/scripts/clickhouse.sh ports 3)"
  settings="PATH=$bin:\$PATH
data=$tmp/$name
one=${ports[0]} shard1=${ports[1]} shard2=${ports[2]}
files=\"$files\""
  for n in $(seq 2 "$blocks"); do
    block=$tmp/block-$n.sh
    if [ -f "$tmp/block-$n.text" ]; then
      run_block "$block" > "$block.out" || fail "$name: README block $n"
      on_cluster shard1 "$block" > "$block.q1"
      run_block "$block.q1" > "$block.shard1" || fail "$name: README block $n on shard 1"
      on_cluster shard2 "$block" > "$block.q2"
      run_block "$block.q2" > "$block.shard2" || fail "$name: README block $n on shard 2"
    elif [ "$n" -lt "$blocks" ]; then
      run_block "$block" || { fail "$name: README block $n"; return 1; }
    fi
  done
}

# The last block stops the servers: run after the checks, which ask the servers themselves.
stop_way() { run_block "$tmp/block-$blocks.sh" || fail "$1: the README's last block stops the servers"; }

# Each question's answers: the README's own when `readme` is set, and the cluster's the same.
check_answers() {
  local name=$1 readme=$2 text question
  for text in "$tmp"/block-*.text; do
    question=${text%.text}.sh
    local what="$name: $(grep -m1 -o 'SELECT [^,]*' "$question")"
    if [ -n "$readme" ]; then
      if cmp -s "$question.out" "$text"; then ok "$what: the README's answer"; else
        fail "$what: the README's answer"; diff "$text" "$question.out" || true
      fi
    fi
    for shard in shard1 shard2; do
      if [ -s "$question.out" ] && cmp -s "$question.out" "$question.$shard"; then
        ok "$what: calls_all on $shard the same"
      else
        fail "$what: calls_all on $shard the same"; diff "$question.out" "$question.$shard" || true
      fi
    done
  done
}

# The figures awk makes of tirdump's CSV, beside those a table gives: totals, per day, per number.
awk_figures() {
  "$bin"/tirdump --csv "$@" | awk -F, -v dir="$tmp" '
    NR > 1 {
      d = $5 + 0; n++; s += d
      day = substr($3, 1, 10); dc[day]++; ds[day] += d
      nc[$2]++; ns[$2] += d
    }
    END {
      printf "%d\t%.0f\n", n, s > (dir "/awk.total")
      for (k in dc) printf "%s\t%d\t%.0f\n", k, dc[k], ds[k] > (dir "/awk.day.unsorted")
      for (k in nc) printf "%s\t%d\t%.0f\n", k, nc[k], ns[k] > (dir "/awk.number.unsorted")
    }'
  LC_ALL=C sort "$tmp/awk.day.unsorted" > "$tmp/awk.day"
  LC_ALL=C sort "$tmp/awk.number.unsorted" > "$tmp/awk.number"
}

table_figures() {
  local port=$1 table=$2 out=$3
  local ask=(clickhouse-client --port "$port" --query)
  "${ask[@]}" "SELECT count(), sum(duration) FROM $table FORMAT TSV" > "$out.total"
  "${ask[@]}" "SELECT toDate(start) AS day, count(), sum(duration) FROM $table
    GROUP BY day FORMAT TSV" | LC_ALL=C sort > "$out.day"
  "${ask[@]}" "SELECT number, count(), sum(duration) FROM $table
    GROUP BY number FORMAT TSV" | LC_ALL=C sort > "$out.number"
}

check_figures() {
  local name=$1 port table figure
  eval "$settings"  # the ports of this run
  for where in "$one calls" "$shard1 calls_all" "$shard2 calls_all"; do
    read -r port table <<< "$where"
    table_figures "$port" "$table" "$tmp/table"
    for figure in total day number; do
      if cmp -s "$tmp/awk.$figure" "$tmp/table.$figure"; then
        ok "$name: $table on port $port, $figure as awk makes it"
      else
        fail "$name: $table on port $port, $figure as awk makes it"
        diff "$tmp/awk.$figure" "$tmp/table.$figure" | head -n 5 || true
      fi
    done
  done
  # The README's rule: the first and third files on shard 1, the second on shard 2.
  local held
  for where in "$shard1 90000" "$shard2 45000"; do
    read -r port figure <<< "$where"
    held=$(clickhouse-client --port "$port" --query "SELECT count() FROM calls")
    if [ "$held" = "$figure" ]; then ok "$name: port $port holds its files' $figure records"; else
      fail "$name: port $port holds $held records, not its files' $figure"
    fi
  done
}

echo "== the sample, as the README shows it"
if run_way sample samples/sample.buf; then check_answers sample readme; fi
stop_way sample

echo "== three files made by tirgen: one server against two shards against awk"
generated=""
for file in "11 20000" "12 45000" "13 70000"; do
  read -r seed records <<< "$file"
  "$bin"/tirgen --seed "$seed" "$records" "$tmp/calls-$seed.buf"
  generated="$generated $tmp/calls-$seed.buf"
done
awk_figures $generated
if [ "$(cut -f1 "$tmp/awk.total")" != 135000 ]; then fail "awk counts $(cat "$tmp/awk.total")"; fi
if run_way generated "${generated# }"; then
  check_answers generated ""
  check_figures generated
fi
stop_way generated

exit $status
