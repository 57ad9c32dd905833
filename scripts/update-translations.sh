#!/usr/bin/env bash
# Refreshes translations/tr_en.ts from the tr() texts under src/: new texts
# come in unfinished, texts no longer in the sources go. Translate the new
# ones (Qt Linguist, or by hand between the <translation> tags) and commit
# the file; the build compiles it into bin/Translator/tr_en.qm, and the test
# Translations.* fails while a text has no finished English.
#
#   scripts/update-translations.sh [FILE]   refresh FILE (default: translations/tr_en.ts)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
ts=${1:-$root/translations/tr_en.ts}
LUPDATE=${LUPDATE:-lupdate}

# No source locations: the file changes only when a text does.
"$LUPDATE" -silent -locations none -no-obsolete -source-language zh_CN -target-language en "$root/src" -ts "$ts"
echo "$ts: $(grep -c '<message' "$ts") texts, $(grep -c 'type="unfinished"' "$ts" || true) to translate"
