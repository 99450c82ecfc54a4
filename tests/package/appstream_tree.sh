#!/usr/bin/env bash
# The tunebox package's files, unpacked, pass `appstreamcli validate-tree
# --no-net` with no errors and no warnings: the metadata, the desktop entry it
# launches and the icon are where AppStream tools look for them.
#   appstream_tree.sh PACKAGES_DIR
set -euo pipefail
shopt -s nullglob
debs=("${1:?usage: appstream_tree.sh PACKAGES_DIR}"/tunebox_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one tunebox .deb in $1, found ${#debs[@]}"; exit 1; }
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "${debs[0]}" "$tree"
[ -n "$(find "$tree/usr/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)" ] || { echo "FAIL: no metainfo in the package"; exit 1; }
set +e
report="$(appstreamcli validate-tree --no-net --no-color "$tree" 2>&1)"
status=$?
set -e
echo "$report"
[ $status -eq 0 ] || { echo "FAIL: appstreamcli validate-tree exited with $status"; exit 1; }
if grep -E '^[[:space:]]*[EW]: ' <<<"$report"; then
    echo "FAIL: appstreamcli reports errors or warnings"
    exit 1
fi
echo "PASS"
