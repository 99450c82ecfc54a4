#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without a word, and is named
# after the application's id with the icon of the same name; it takes links
# and offers the player's commands as actions.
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
grep -qx 'Exec=tunebox %U' "$entry" || { echo "FAIL: Exec is not tunebox %U (links)"; exit 1; }
# Each action runs the command line that acts on the running window.
grep -qx 'Actions=PlayPause;Next;Previous;' "$entry" || { echo "FAIL: the actions are not PlayPause, Next, Previous"; exit 1; }
for action in PlayPause:--play-pause Next:--next Previous:--previous; do
    exec_line="$(sed -n "/^\[Desktop Action ${action%%:*}\]/,/^\[/s/^Exec=//p" "$entry")"
    [ "$exec_line" = "tunebox ${action#*:}" ] || { echo "FAIL: action ${action%%:*} runs '$exec_line'"; exit 1; }
done
echo "PASS: $entry"
