#!/usr/bin/env bash
# Installs the built packages with apt-get as a user would, checks the
# programs, the desktop entry, the icon, the metadata and the manual pages
# where the desktop looks for them, removes the packages and checks that
# nothing of them is left and that no other package was added or removed.
# Needs root; otherwise it is skipped (exit 77).
#   install.sh PACKAGES_DIR VERSION APP_ID
set -euo pipefail
packages_dir="$(cd "${1:?usage: install.sh PACKAGES_DIR VERSION APP_ID}" && pwd)"
version="$2"
app_id="$3"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing a package needs root (run the tests as root to include this one)"
    exit 77
fi
shopt -s nullglob
debs=("$packages_dir"/tunebox_*.deb "$packages_dir"/tunebox-sandbox_*.deb)
[ ${#debs[@]} -eq 2 ] || { echo "FAIL: expected tunebox and tunebox-sandbox .debs in $packages_dir"; exit 1; }

# One run at a time on this machine: other checkouts' test runs install the
# same package names.
exec 9>/run/lock/tunebox-package-test.lock
flock -w 2400 9 || { echo "FAIL: another package test holds the lock"; exit 1; }

export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -q -y -o DPkg::Lock::Timeout=600 "$@"; }
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort; }
ours_installed() { dpkg-query -W -f='${db:Status-Abbrev}\n' tunebox tunebox-sandbox 2>/dev/null | grep -q '^.i'; }

# An install left by an earlier run (or by hand) would hide what this one does.
if dpkg-query -W tunebox tunebox-sandbox >/dev/null 2>&1; then
    echo "Removing an earlier install of tunebox / tunebox-sandbox"
    apt_get purge tunebox tunebox-sandbox >/dev/null
fi
before="$(installed_packages)"

work="$(mktemp -d)"
sandbox_pid=""
cleanup() {
    [ -n "$sandbox_pid" ] && kill "$sandbox_pid" 2>/dev/null || true
    if dpkg-query -W tunebox tunebox-sandbox >/dev/null 2>&1; then
        apt_get purge tunebox tunebox-sandbox >/dev/null 2>&1 || true
    fi
    # Anything apt added for them goes too.
    extra="$(comm -13 <(echo "$before") <(installed_packages))"
    [ -n "$extra" ] && apt_get purge $extra >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" "$@"; }

apt_get install --no-install-recommends "${debs[@]}" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log"
    echo "FAIL: apt-get install"
    exit 1
}
ours_installed || { echo "FAIL: apt-get did not install the packages"; exit 1; }
added="$(comm -13 <(echo "$before") <(installed_packages) | grep -vxE 'tunebox|tunebox-sandbox' || true)"
[ -z "$added" ] || echo "note: apt-get also installed: $added"

# The programs, from the installed paths, without a display.
mkdir -p "$work/home"
[ "$(command -v tunebox)" = /usr/bin/tunebox ] || fail "tunebox is not /usr/bin/tunebox on PATH"
answer="$(headless /usr/bin/tunebox --version 2>/dev/null)" || fail "tunebox --version failed"
[ "$answer" = "tunebox $version" ] || fail "tunebox --version said '$answer'"
headless /usr/bin/tunebox-sandbox --help >"$work/sandbox-help" 2>&1 || fail "tunebox-sandbox --help failed"
grep -q '^Usage: tunebox-sandbox' "$work/sandbox-help" || fail "tunebox-sandbox --help has no usage line"

# The sign-in page's web engine plugin, where the installed program looks for
# it (../lib/tunebox/plugins from its own folder), with every library it needs.
plugin=/usr/lib/tunebox/plugins/tunebox-webengine.so
if [ ! -f "$plugin" ]; then
    fail "no $plugin"
elif ldd "$plugin" | grep -q 'not found'; then
    fail "$plugin needs libraries that are not installed: $(ldd "$plugin" | grep 'not found' | tr -s ' \n' ' ')"
fi

# The installed sandbox finds its catalogue under /usr/share and makes its
# tracks with the sox and lame its package depends on.
# exec, so that the pid is the sandbox's own; without the lock's descriptor, so
# that nothing it leaves could hold the lock.
(exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" /usr/bin/tunebox-sandbox \
    --port 0 --data "$work/data" >"$work/sandbox-out" 2>"$work/sandbox-err" 9>&-) &
sandbox_pid=$!
for _ in $(seq 1 3000); do
    [ -s "$work/sandbox-out" ] || ! kill -0 "$sandbox_pid" 2>/dev/null && break
    sleep 0.1
done
base="$(head -n1 "$work/sandbox-out")"
# The process started is the installed program itself, so stopping it stops the sandbox.
[ "$(readlink "/proc/$sandbox_pid/exe" 2>/dev/null)" = /usr/bin/tunebox-sandbox ] ||
    fail "process $sandbox_pid is not /usr/bin/tunebox-sandbox"
if [[ "$base" == http://127.0.0.1:* ]] && [ -f "$work/data/vkapi.json" ]; then
    curl -sf "$base/" >/dev/null || fail "the installed sandbox does not serve its website at $base/"
else
    fail "the installed sandbox did not start: $(cat "$work/sandbox-err")"
fi
kill "$sandbox_pid" 2>/dev/null || true
wait "$sandbox_pid" 2>/dev/null || true
kill -0 "$sandbox_pid" 2>/dev/null && fail "the installed sandbox still runs after being stopped"
sandbox_pid=""

# Where the desktop looks: applications/, the hicolor icon theme, metainfo/, man.
entry="/usr/share/applications/$app_id.desktop"
[ -f "$entry" ] || fail "no $entry"
if [ -f "$entry" ]; then
    report="$(desktop-file-validate "$entry" 2>&1)" && [ -z "$report" ] || fail "installed desktop entry: $report"
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    [ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
    for size in 16 32 48 64 128 256; do
        png="/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        if [ ! -f "$png" ]; then
            fail "no icon $png"
        elif ! file "$png" | grep -q "PNG image data, $size x $size"; then
            fail "$png is not a $size x $size PNG: $(file -b "$png")"
        fi
    done
fi
[ -f "/usr/share/metainfo/$app_id.metainfo.xml" ] || fail "no /usr/share/metainfo/$app_id.metainfo.xml"
for page in tunebox tunebox-sandbox; do
    [ "$(man -w "$page" 2>/dev/null)" = "/usr/share/man/man1/$page.1.gz" ] || fail "man $page does not find /usr/share/man/man1/$page.1.gz"
done

# Remove, and nothing of the packages may be left.
dpkg-query -L tunebox tunebox-sandbox >"$work/files"
apt_get purge tunebox tunebox-sandbox >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
if dpkg-query -W tunebox tunebox-sandbox >/dev/null 2>&1; then
    fail "the packages are still known to dpkg after purge"
fi
while read -r path; do
    [ -e "$path" ] || continue
    # Folders shared with other packages stay; files and folders of our own must go.
    if [ -d "$path" ] && [ -n "$(dpkg-query -S "$path" 2>/dev/null)" ]; then
        continue
    fi
    fail "left after removal: $path"
done <"$work/files"
[ -z "$added" ] && [ "$(installed_packages)" != "$before" ] && fail "the set of installed packages changed"

[ $failures -eq 0 ] || exit 1
echo "PASS: installed, checked and removed tunebox $version and tunebox-sandbox"
