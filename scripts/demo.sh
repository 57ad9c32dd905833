#!/usr/bin/env bash
# Starts the monitor in a demo working folder (default ./demo).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BIN="$ROOT/${MOULD_BUILD_DIR:-build}/bin"
DEMO=${MOULD_DEMO_DIR:-$ROOT/demo}

mkdir -p "$DEMO"
"$BIN/mould-monitor-setup" "$DEMO"

# The demo never changes the host it runs on, nor searches its networks for
# cameras unless asked to.
unset MOULD_HOST_COMMANDS
export MOULD_CAMERA_SCAN=${MOULD_CAMERA_SCAN:-off}

cd "$DEMO"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under Xvfb"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$BIN/mould-monitor"
fi
exec "$BIN/mould-monitor"
