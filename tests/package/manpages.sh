#!/usr/bin/env bash
# The manual pages describe exactly the options that the programs' --help
# lists, and tunebox(1) names every key of the service configuration and every
# TUNEBOX_ environment variable that the program reads. --help and --version
# answer without a display.
#   manpages.sh SOURCE_DIR MAN_DIR TUNEBOX SANDBOX VERSION
set -euo pipefail
source_dir="$1"
man_dir="$2"
tunebox="$3"
sandbox="$4"
version="$5"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs a program with no display at all.
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

# The option column of a help text: indented lines that start with '-', up to
# the gap before the description; "--a, --b" and "-h, --help" stay one entry.
options_of_help() {
    sed -n 's/^[[:space:]]\{1,\}\(-[^[:space:]].*\)$/\1/p' | sed 's/[[:space:]]\{2,\}.*$//' | sort -u
}

# The same column of a manual page: the tag line after each .TP (an option with
# its description) or .HP (an option whose description follows as a paragraph).
options_of_page() {
    awk 'tag { print; tag = 0 } /^\.(TP|HP)/ { tag = 1 }' "$1" | sed 's/\\f[BIRP]//g; s/\\[,/]//g; s/\\-/-/g' |
        sed -n 's/^\(-[^[:space:]].*\)$/\1/p' | sed 's/[[:space:]]\{2,\}.*$//' | sort -u
}

# A manual page as text.
render() { MANWIDTH=200 MANPAGER=cat man --no-hyphenation --no-justification -l "$1" 2>/dev/null | col -bx; }

# The text of one section of a rendered page (between its heading and the next).
section_of_page() {
    awk -v want="$1" '/^[A-Z][A-Z ]*$/ { inside = ($0 == want); next } inside'
}

for program in "$tunebox" "$sandbox"; do
    name="$(basename "$program")"
    page="$man_dir/$name.1"
    [ -f "$page" ] || { fail "no manual page $page"; continue; }
    help="$(headless "$program" --help)" || { fail "$name --help failed without a display"; continue; }
    from_help="$(options_of_help <<<"$help")"
    from_page="$(options_of_page "$page")"
    count="$(grep -c . <<<"$from_help" || true)"
    [ "$count" -ge 2 ] || fail "$name --help lists only $count options: $from_help"
    grep -q -- '--help' <<<"$from_help" || fail "$name --help does not list --help"
    if [ "$from_help" != "$from_page" ]; then
        fail "$name: the options of $page differ from --help (< help, > page):"
        diff <(echo "$from_help") <(echo "$from_page") || true
    else
        echo "ok: $name(1) has the $count options of --help"
    fi
done

# tunebox --version answers without a display, with this version.
answer="$(headless "$tunebox" --version)" || fail "tunebox --version failed without a display"
[ "$answer" = "tunebox $version" ] || fail "tunebox --version said '$answer', expected 'tunebox $version'"

page="$(render "$man_dir/tunebox.1")"
configuration="$(section_of_page "CONFIGURATION FILE" <<<"$page")"
keys="$(grep -o '"[A-Z_]*"[[:space:]]*:' "$source_dir/resources/vkapi.json" | tr -d '":' | sed 's/[[:space:]]//g')"
[ -n "$keys" ] || fail "no keys read from resources/vkapi.json"
# The optional keys are in the reader only.
reader="$(find "$source_dir/src" -name TBConfiguration.cpp)"
read_keys="$(grep -ohE 'QStringLiteral\("[A-Z][A-Z_]+"\)' $reader | sed 's/.*("\(.*\)")/\1/' | sort -u)"
[ -n "$read_keys" ] || fail "no keys read from TBConfiguration.cpp"
keys="$(printf '%s\n%s\n' "$keys" "$read_keys" | sort -u)"
for key in $keys; do
    grep -qE "^ {7}$key( |$)" <<<"$configuration" || fail "tunebox(1) CONFIGURATION FILE does not describe $key"
done
environment="$(section_of_page "ENVIRONMENT" <<<"$page")"
variables="$(grep -rhoE '"TUNEBOX_[A-Z0-9_]+"' "$source_dir/src" | tr -d '"' | sort -u)"
[ -n "$variables" ] || fail "no TUNEBOX_ variables found in src/"
for variable in $variables; do
    grep -qE "^ {7}$variable( |$)" <<<"$environment" || fail "tunebox(1) ENVIRONMENT does not describe $variable"
done
for section in FILES "EXIT STATUS"; do
    [ -n "$(section_of_page "$section" <<<"$page" | tr -d '[:space:]')" ] || fail "tunebox(1) has no $section"
done

[ $failures -eq 0 ] || exit 1
echo "PASS"
