# Sourced by the tests that drive a real window, on Linux and under Wine: polling for a state and
# checking what was seen. They count failures in `failures` and wait at most `patience` seconds.

# poll SECONDS COMMAND...: runs COMMAND until it succeeds, false once SECONDS have passed.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# check WHAT EXPECTED ACTUAL: an "ok" line, or a failure that shows both.
check() {
  if [ "$2" == "$3" ]; then
    echo "ok:   $1 ($3)"
  else
    echo "FAIL: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

# wait_until WHAT COMMAND...: polls COMMAND until it succeeds; a failure naming WHAT when the
# patience runs out.
wait_until() {
  local what=$1
  shift
  poll "$patience" "$@" && return
  echo "FAIL: waited $patience s for $what"
  failures=$((failures + 1))
  return 1
}

# check_until WHAT EXPECTED COMMAND...: check WHAT once COMMAND prints EXPECTED, or with what it
# printed last when the patience runs out.
check_until() {
  local what=$1 expected=$2 actual deadline=$((SECONDS + patience))
  shift 2
  while actual=$("$@"); [ "$actual" != "$expected" ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.05
  done
  check "$what" "$expected" "$actual"
}

# start_viewer_crawling RECORDS FROM: start_viewer, with $big a sparse file of RECORDS records
# (holes read as zero records, little room on the disk) whose reads from record FROM on crawl
# for as long as $work/crawl exists: a load of it is still running whenever it is looked at,
# however fast the machine. Needs `work`, `read_fault` and the tier's own start_viewer.
start_viewer_crawling() {
  big=$work/big.buf
  truncate -s $((44 * $1)) "$big"
  touch "$work/crawl"
  LD_PRELOAD=$read_fault TIRVIEW_READ_SLOW_AT=$((44 * $2)) \
    TIRVIEW_READ_SLOW_WHILE=$work/crawl start_viewer
}
