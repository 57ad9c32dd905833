#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd "${MOULD_BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
