#!/usr/bin/env bash
# Installs what is missing, builds, prepares a demo working folder and
# starts the monitor in its demo: simulated cameras, and (once the IO-board
# link exists) a simulated machine on the IO-board protocol.
# Host commands (reboot, mount, clock, ...) are only recorded in the demo.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
exec ./scripts/demo.sh "$@"
