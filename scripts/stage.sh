# Sourced by the test scripts. `stage NAME COMMAND...` runs COMMAND and prints how long it took
# (also when it fails, then with its exit status); the line goes to TIRVIEW_STAGES too when set,
# so that .ci/run can sum a whole run up at its end.
stage() {
  local name=$1 start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  local took=$((SECONDS - start)) note=""
  [ "$rc" -eq 0 ] || note=" (failed: exit status $rc)"
  printf '== stage %-40s %3d min %02d s%s\n' "$name" $((took / 60)) $((took % 60)) "$note" |
    tee -a "${TIRVIEW_STAGES:-/dev/null}" >&2
  return "$rc"
}
