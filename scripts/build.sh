#!/usr/bin/env bash
# Configures (once) and builds the project into ./build with Ninja: every
# target, or only those MOULD_BUILD_TARGETS names (separated by blanks) and
# what they need.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${MOULD_BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
targets=()
for target in ${MOULD_BUILD_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
