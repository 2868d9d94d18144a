#!/usr/bin/env bash
# Starts the viewer built in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tirview needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set" \
       "(try 'make screenshot', which runs it under Xvfb)." >&2
  exit 1
fi
exec build/bin/tirview "$@"
