#!/usr/bin/env bash
# Makes the Debian packages of an already built tree with CPack and prints
# the path of each .deb, one a line.
#   packaging/debs.sh BUILD_DIR [OUT_DIR]     (OUT_DIR defaults to BUILD_DIR/packages)
set -euo pipefail
build="$(cd "${1:?usage: debs.sh BUILD_DIR [OUT_DIR]}" && pwd)"
out="${2:-$build/packages}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
# Packages of an earlier version must not be taken for this one's.
rm -f "$out"/*.deb
log="$out/cpack.log"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$log" 2>&1; then
    cat "$log" >&2
    echo "debs.sh: cpack failed" >&2
    exit 1
fi
shopt -s nullglob
debs=("$out"/*.deb)
if [ ${#debs[@]} -eq 0 ]; then
    cat "$log" >&2
    echo "debs.sh: cpack made no .deb" >&2
    exit 1
fi
printf '%s\n' "${debs[@]}"
