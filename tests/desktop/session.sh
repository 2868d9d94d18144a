# Sourced by the desktop tests: a folder and a home of their own, an X server under a window
# manager, and whatever they started ended when they end. The test names `cannot_run` (which
# says why the tier cannot run here) before it starts the X server.

failures=0
pids=()
work=$(mktemp -d -t "${session_name:-tirview-desktop}.XXXXXX")

# Ends the processes the test started and removes its folder (kept when KEEP_WORK is set).
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# A home, configuration and runtime folder under the test's folder, so the user's stored
# placement is never read or touched; Qt left to the X server, the locale a UTF-8 one.
own_home() {
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
  export LC_ALL=C.UTF-8
}

# start_x WIDTH HEIGHT SECONDS: Xvfb of that size with openbox on it, each given SECONDS to come
# up; DISPLAY names it from then on.
start_x() {
  # The X server picks a free display itself and names it on the descriptor it is given.
  Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  poll "$3" test -s "$work/display" ||
    cannot_run "Xvfb did not start within $3 s: $(tail -3 "$work/xvfb.log")"
  export DISPLAY=:$(head -1 "$work/display")
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  poll "$3" wm_running ||
    cannot_run "openbox did not start within $3 s: $(tail -3 "$work/openbox.log")"
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
