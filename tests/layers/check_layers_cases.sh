#!/usr/bin/env bash
# Runs scripts/check-layers over small source trees: a clean one passes; an
# include, a forward declaration or a template's default argument that names a
# higher layer's type fails, and the offence is named.
#
#   tests/layers/check_layers_cases.sh <path of scripts/check-layers>
set -uo pipefail
CHECK=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree with the layers core (lowest) and downloads; downloads defines TBDownloadItem.
make_tree() {
    rm -rf "$work/src"
    mkdir -p "$work/src/core" "$work/src/downloads"
    printf '#pragma once\nclass TBDownloadItem : public QObject {\n};\n' >"$work/src/downloads/TBDownloadItem.h"
    printf '#pragma once\n#include "core/TBTrack.h"\nclass TBTrack;\nstruct TBTrack {\n};\n' \
        >"$work/src/core/TBTrack.h"
}

expect() {
    local name=$1 wanted=$2 offence=$3
    local output
    output=$(bash "$CHECK" "$work/src" 2>&1)
    local status=$?
    if [ "$wanted" = pass ] && [ "$status" -ne 0 ]; then
        echo "FAIL $name: refused a clean tree: $output"
        failures=$((failures + 1))
    elif [ "$wanted" = fail ] && { [ "$status" -eq 0 ] || ! grep -qF -- "$offence" <<<"$output"; }; then
        echo "FAIL $name: expected \"$offence\", got (status $status): $output"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

make_tree
expect "a lower layer's own and lower types" pass ""

make_tree
printf '#include "downloads/TBDownloadItem.h"\n' >>"$work/src/core/TBTrack.h"
expect "an include of a higher layer" fail 'core includes "downloads/TBDownloadItem.h" of the higher layer downloads'

make_tree
printf 'class TBDownloadItem;\n' >>"$work/src/core/TBTrack.h"
expect "a forward declaration of a higher layer's type" fail \
    'src/core/TBTrack.h:6: core declares TBDownloadItem of the higher layer downloads'

make_tree
printf '    template <typename Download = TBDownloadItem> Download *download() const;\n' >>"$work/src/core/TBTrack.h"
expect "a template default naming a higher layer's type" fail \
    'core names TBDownloadItem of the higher layer downloads in a template default'

make_tree
printf 'class TBTrack;\ntemplate <typename T = TBTrack> struct TBBox;\n' >>"$work/src/downloads/TBDownloadItem.h"
expect "a higher layer naming a lower layer's type" pass ""

[ "$failures" -eq 0 ]
