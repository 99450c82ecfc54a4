#!/usr/bin/env bash
# lintian finds no error in the Debian packages, and no warning other than the
# ones accepted below (each with the reason it stays).
#   lintian.sh PACKAGES_DIR
set -euo pipefail
shopt -s nullglob
debs=("${1:?usage: lintian.sh PACKAGES_DIR}"/*.deb)
[ ${#debs[@]} -eq 2 ] || { echo "FAIL: expected the two packages in $1, found ${#debs[@]}"; exit 1; }

# Tag names of warnings that are known and accepted, with the reason.
accepted=(
    # The first changelog entry of a package new to Debian is meant to close
    # its "intent to package" bug; these packages are not uploaded to Debian.
    initial-upload-closes-no-bugs
)

set +e
report="$(lintian --tag-display-limit 0 --display-level '>=warning' "${debs[@]}" 2>&1)"
set -e
echo "$report"
if grep -E '^E: ' <<<"$report"; then
    echo "FAIL: lintian reports errors"
    exit 1
fi
unexpected=0
while read -r line; do
    tag="$(awk '{print $3}' <<<"$line")"
    known=0
    for a in "${accepted[@]}"; do [ "$tag" = "$a" ] && known=1; done
    [ $known -eq 1 ] || { echo "FAIL: warning not accepted: $line"; unexpected=1; }
done < <(grep -E '^W: ' <<<"$report" || true)
[ $unexpected -eq 0 ] || exit 1
echo "PASS: no lintian errors; warnings only of the accepted kinds"
