#!/usr/bin/env bash
# run-briefly.sh PROGRAM CORPUS SECONDS: runs one libFuzzer program for a few
# seconds from its stored inputs; exit 77 (skipped) when it was not built.
set -euo pipefail
program=$1
corpus=$2
seconds=$3
if [ ! -x "$program" ]; then
  echo "skipped: $program was not built (no clang with libFuzzer's runtime here)"
  exit 77
fi
found=$(mktemp -d)
trap 'rm -rf "$found"' EXIT
# New inputs and any crashing one go to the test's own folder; the stored
# corpus is only read. A finding is printed with its bytes (and kept
# nowhere else).
"$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$found/" "$found" "$corpus"
