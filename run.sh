#!/usr/bin/env bash
# Installs what is missing, builds what the demo runs (the monitor, the setup
# tool and the IO-board simulator, with what they need; ./test.sh builds the
# rest), prepares a demo working folder and starts the monitor in its demo
# against a simulated moulding machine on the IO-board protocol (see
# scripts/demo.sh). Ctrl-C stops everything it started. Host commands
# (reboot, mount, clock, ...) are only recorded.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
MOULD_BUILD_TARGETS="mould-monitor mould-monitor-setup ioboard-sim" ./scripts/build.sh
exec ./scripts/demo.sh "$@"
