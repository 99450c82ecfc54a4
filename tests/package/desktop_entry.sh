#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without a word, and is named
# after the application's id with the icon of the same name.
#   desktop_entry.sh SOURCE_DIR APP_ID
set -euo pipefail
source_dir="$1"
app_id="$2"
entry="$source_dir/resources/$app_id.desktop"
[ -f "$entry" ] || { echo "FAIL: no desktop entry $entry"; exit 1; }

report="$(desktop-file-validate "$entry" 2>&1)" || { echo "FAIL: desktop-file-validate:"; echo "$report"; exit 1; }
if [ -n "$report" ]; then
    echo "FAIL: desktop-file-validate has remarks:"
    echo "$report"
    exit 1
fi

icon="$(sed -n 's/^Icon=//p' "$entry")"
[ "$icon" = "$app_id" ] || { echo "FAIL: Icon=$icon, expected $app_id"; exit 1; }
grep -qx 'Exec=tunebox' "$entry" || { echo "FAIL: Exec is not tunebox"; exit 1; }
echo "PASS: $entry"
