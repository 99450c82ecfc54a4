#!/usr/bin/env bash
# The AppStream metadata passes `appstreamcli validate --no-net` with no errors
# and no warnings, carries this version, the configured website and English and
# Russian texts, and shows only screenshots that docs/screenshots/ has.
#   metainfo.sh SOURCE_DIR METAINFO VERSION
set -euo pipefail
source_dir="$1"
metainfo="$2"
version="$3"
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$metainfo" ] || fail "no metadata at $metainfo"

set +e
report="$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1)"
status=$?
set -e
echo "$report"
[ $status -eq 0 ] || fail "appstreamcli validate exited with $status"
if grep -E '^[EW]: ' <<<"$report"; then
    fail "appstreamcli reports errors or warnings"
fi

id="$(basename "$metainfo" .metainfo.xml)"
grep -q "<id>$id</id>" "$metainfo" || fail "the id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the launchable is not $id.desktop"
[ -f "$source_dir/resources/$id.desktop" ] || fail "the launchable $id.desktop is not in resources/"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version"

website="$(sed -n 's/.*"WEBSITE_URL"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' "$source_dir/resources/vkapi.json")"
website="${website%/}"
[ -n "$website" ] || fail "no WEBSITE_URL in resources/vkapi.json"
grep -q "<url type=\"homepage\">$website</url>" "$metainfo" || fail "the homepage is not $website"

for tag in summary p caption; do
    grep -q "<$tag>" "$metainfo" || fail "no English <$tag>"
    grep -q "<$tag xml:lang=\"ru\">" "$metainfo" || fail "no Russian <$tag>"
done

shots="$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$metainfo")"
[ -n "$shots" ] || fail "no screenshots"
while read -r url; do
    case "$url" in
    "$website"/screenshots/*) ;;
    *) fail "screenshot $url is not on the website $website" ;;
    esac
    [ -f "$source_dir/docs/screenshots/$(basename "$url")" ] || fail "docs/screenshots/ has no $(basename "$url")"
done <<<"$shots"
echo "PASS: $metainfo"
