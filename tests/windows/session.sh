# Sourced by the Windows tiers: an X server of their own (Xvfb) with a window manager (openbox)
# and a fresh Wine prefix, all ended and removed when the caller exits. Sets DISPLAY,
# WINEPREFIX and `work` (a scratch folder); `wine` runs a Windows program there.
work=$(mktemp -d)
session_pids=()

# Never stops half way: callers run with errexit, which holds inside this trap too.
session_end() {
  wineserver -k 2>/dev/null || true
  local pid
  for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap session_end EXIT

# shellcheck source=../desktop/checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../desktop/checks.sh"
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
session_pids+=($!)
poll 30 test -s "$work/display" ||
  { echo "Xvfb did not start within 30 s: $(tail -3 "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
openbox >"$work/openbox.log" 2>&1 &
session_pids+=($!)
poll 30 wm_running ||
  { echo "openbox did not start within 30 s: $(tail -3 "$work/openbox.log")" >&2; exit 1; }

export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export WINEARCH=win64
wine() { /usr/lib/wine/wine64 "$@"; }
wine wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
echo "Wine prefix $WINEPREFIX on X server $DISPLAY with openbox"
