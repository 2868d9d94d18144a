#!/usr/bin/env bash
# A ClickHouse server of one's own, for tirdump's CSV: its data, configuration, logs and pid in
# one folder, listening on one port of 127.0.0.1 only, nothing of the system's server touched.
#
#   scripts/clickhouse.sh start DIR PORT [SHARD_PORT...]
#       starts a server in DIR on PORT and waits until it answers; SHARD_PORT... name the
#       servers of the cluster `calls_shards` (one shard each, on 127.0.0.1), for Distributed
#   scripts/clickhouse.sh stop DIR
#       stops the server of DIR, if it runs, and waits until it has ended
#   scripts/clickhouse.sh ports N
#       prints N different ports of 127.0.0.1 that nothing listens on now
set -euo pipefail
# Debian puts the server where a user's PATH does not look.
PATH=$PATH:/usr/sbin

usage() {
  echo "usage: $0 start DIR PORT [SHARD_PORT...] | stop DIR | ports N" >&2
  exit 2
}

# The cluster's entry: each port a shard of its own.
remote_servers() {
  [ $# -gt 0 ] || return 0
  echo "  <remote_servers><calls_shards>"
  for port in "$@"; do
    echo "    <shard><replica><host>127.0.0.1</host><port>$port</port></replica></shard>"
  done
  echo "  </calls_shards></remote_servers>"
}

write_config() {
  local dir=$1 port=$2
  shift 2
  cat > "$dir/config.xml" <<EOF
<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>$dir/server.log</log><errorlog>$dir/error.log</errorlog></logger>
  <listen_host>127.0.0.1</listen_host>
  <tcp_port>$port</tcp_port>
  <path>$dir/data/</path>
  <tmp_path>$dir/tmp/</tmp_path>
  <mark_cache_size>268435456</mark_cache_size>
  <users_config>$dir/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <timezone>UTC</timezone>
$(remote_servers "$@")
</yandex>
EOF
  # The one user, without a password, reachable from this machine alone.
  cat > "$dir/users.xml" <<EOF
<?xml version="1.0"?>
<yandex>
  <profiles><default></default></profiles>
  <users><default><password></password><networks><ip>127.0.0.1</ip></networks>
    <profile>default</profile><quota>default</quota></default></users>
  <quotas><default></default></quotas>
</yandex>
EOF
}

running() { [ -f "$1/server.pid" ] && kill -0 "$(cat "$1/server.pid")" 2>/dev/null; }

# Polled, not slept on: a loaded machine takes its time, a server that died says so at once.
wait_until_answering() {
  local dir=$1 port=$2
  for _ in $(seq 600); do
    if clickhouse-client --port "$port" --query 'SELECT 1' > /dev/null 2>&1; then return 0; fi
    if ! running "$dir"; then
      echo "clickhouse server in $dir ended; its log:" >&2
      tail -n 20 "$dir/error.log" "$dir/stderr.log" >&2 2>/dev/null || true
      return 1
    fi
    sleep 0.1
  done
  echo "clickhouse server in $dir does not answer on port $port" >&2
  return 1
}

start() {
  [ $# -ge 2 ] || usage
  local dir port
  dir=$(mkdir -p "$1" && cd "$1" && pwd)
  port=$2
  shift 2
  if running "$dir"; then
    echo "a server already runs in $dir" >&2
    return 1
  fi
  mkdir -p "$dir/data" "$dir/tmp"
  write_config "$dir" "$port" "$@"
  clickhouse-server --config-file="$dir/config.xml" > "$dir/stderr.log" 2>&1 &
  echo $! > "$dir/server.pid"
  wait_until_answering "$dir" "$port"
}

stop() {
  [ $# -eq 1 ] || usage
  local dir=$1 pid
  running "$dir" || { rm -f "$dir/server.pid"; return 0; }
  pid=$(cat "$dir/server.pid")
  kill "$pid"
  # Polled: a server writes its parts out before it ends.
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$dir/server.pid"; return 0; }
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/server.pid"
}

# Ports tried at random above those systems hand out themselves, until one refuses a connection.
ports() {
  [ $# -eq 1 ] || usage
  local taken=" " port
  while [ $(($(wc -w <<< "$taken"))) -lt "$1" ]; do
    port=$((20000 + RANDOM % 12000))
    case "$taken" in *" $port "*) continue ;; esac
    if ! (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then taken="$taken$port "; fi
  done
  echo $taken
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) shift; stop "$@" ;;
  ports) shift; ports "$@" ;;
  *) usage ;;
esac
