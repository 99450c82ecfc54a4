#!/usr/bin/env bash
# A user's journey through the real window: the shipped tunebox binary and
# tunebox-sandbox run as separate processes on an X server (Xvfb when there is
# no display), driven with xdotool; every step checks the sandbox's request log
# or the app's stored state, and saves a screenshot.
#
# usage: journey.sh TUNEBOX_BIN SANDBOX_BIN   (TB_SHOTS=folder for screenshots)
set -euo pipefail

TUNEBOX="$(realpath "$1")"
SANDBOX="$(realpath "$2")"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" bash "$0" "$@"
fi

WORK="$(mktemp -d /tmp/tunebox-journey.XXXXXX)"
SHOTS="${TB_SHOTS:-$WORK/screenshots}"
mkdir -p "$SHOTS" "$WORK/home" "$WORK/data"
# Mp3 files of the sandbox are cached between runs next to the binary.
AUDIO_CACHE="$(dirname "$SANDBOX")/journey-audio-cache"
mkdir -p "$AUDIO_CACHE"
ln -s "$AUDIO_CACHE" "$WORK/data/audio"

export HOME="$WORK/home"
export XDG_CONFIG_HOME="$WORK/home/.config"
export XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_CACHE_HOME="$WORK/home/.cache"
export QTWEBENGINE_DISABLE_SANDBOX=1
export TUNEBOX_NETWORK=online
export TUNEBOX_AUDIO_OUTPUT=pcm
# mpv's pcm output writes as fast as it decodes, so whole tracks would pass in
# a moment; it writes into a pipe that pv drains at four times real time, which
# paces playback like a sound card would. The sound lands in sound.pcm.
SOUND="$WORK/sound.pcm"
mkfifo "$WORK/sound.fifo"
export TUNEBOX_AUDIO_PCM_FILE="$WORK/sound.fifo"
export LC_ALL=C.UTF-8

LOG="$WORK/sandbox.log"
SETTINGS="$XDG_CONFIG_HOME/tunebox/tunebox.conf"
SANDBOX_PID=""
APP_PID=""
# Every time the app opens the pipe anew, the reader opens it anew too.
(while true; do pv -q -L 705600 -B 16384 <"$WORK/sound.fifo" >>"$SOUND" || sleep 0.2; done) &
SOUND_PID=$!
STEP=0

cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$SANDBOX_PID" ] && kill "$SANDBOX_PID" 2>/dev/null || true
    kill -STOP "$SOUND_PID" 2>/dev/null || true
    pkill -P "$SOUND_PID" 2>/dev/null || true
    kill -KILL "$SOUND_PID" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "JOURNEY FAILED at step $STEP: $*" >&2
    import -window root "$SHOTS/failure.png" 2>/dev/null || true
    echo "--- app log" >&2
    grep -v -e ALSA -e '^\s*\*' "$WORK/app.log" 2>/dev/null | tail -30 >&2 || true
    exit 1
}

step() {
    STEP=$((STEP + 1))
    echo "step $STEP: $*"
}

shot() {
    import -window root "$SHOTS/$(printf '%02d' "$STEP")-$1.png"
}

# wait_for SECONDS COMMAND...: retries COMMAND until it succeeds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.3
    done
}

log_count() { grep -c -- "$1" "$LOG" 2>/dev/null || true; }
log_has() { grep -q -- "$1" "$LOG" 2>/dev/null; }
log_count_above() { [ "$(log_count "$1")" -gt "$2" ]; }

find_window() {
    WINDOW="$(xdotool search --onlyvisible --name '^Tunebox$' 2>/dev/null | head -n1)"
    [ -n "$WINDOW" ]
}

place_window() {
    find_window && xdotool windowmove "$WINDOW" 0 0 2>/dev/null && xdotool windowsize "$WINDOW" 1100 720 2>/dev/null
}

start_app() {
    "$TUNEBOX" --config "$WORK/data/vkapi.json" >>"$WORK/app.log" 2>&1 &
    APP_PID=$!
    wait_for 60 find_window || fail "the window did not appear"
    # The window may still be settling: retry until it takes its place.
    wait_for 20 place_window || fail "the window could not be placed"
    sleep 1
}

quit_app() {
    # A click on the empty download list gives the window the keyboard.
    click 500 640
    xdotool key ctrl+q
    wait_for 30 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "the app did not quit on Ctrl+Q"
    APP_PID=""
}

# Coordinates inside the window (placed at 0,0).
click() { xdotool mousemove "$1" "$2" click 1; }

step "start the sandbox"
"$SANDBOX" --port 0 --data "$WORK/data" --log "$LOG" >"$WORK/sandbox.out" 2>"$WORK/sandbox.err" &
SANDBOX_PID=$!
wait_for 300 test -s "$WORK/data/vkapi.json" || fail "the sandbox did not start"

step "first start: the sign-in page"
start_app
wait_for 60 log_has '"path":"/authorize"' || fail "no authorisation request"
sleep 4
shot signin-page

step "sign in as demo through the page"
click 550 258
xdotool type --delay 30 demo
xdotool key Tab
xdotool type --delay 30 demo
xdotool key Return
wait_for 30 log_has '"path":"/login"' || fail "the login form was not sent"
sleep 3
shot allow-page
click 551 309
wait_for 30 log_has '"path":"/method/audio.get"' || fail "my music was not fetched after sign-in"
wait_for 30 log_has '"path":"/method/stats.trackVisitor"' || fail "the visit was not reported"
wait_for 60 log_count_above '"method":"HEAD"' 20 || fail "the size probes did not run"
sleep 2
shot my-music

step "a free phrase"
click 400 99
xdotool key ctrl+a
xdotool type --delay 20 "Midnight"
xdotool key Return
wait_for 30 log_has '"q":"Midnight"' || fail "audio.search was not sent with the phrase"
sleep 2
shot search-phrase

step "play a track by double click"
xdotool mousemove 300 152 click --repeat 2 --delay 80 1
wait_for 30 log_has '"method":"GET","path":"/audio/' || fail "the track was not streamed"
wait_for 30 test -s "$SOUND" || fail "no sound came out"
sleep 2
shot playing

step "pause with F8"
before=$(stat -c %s "$SOUND")
xdotool key F8
sleep 1.5
paused=$(stat -c %s "$SOUND")
sleep 1.5
[ "$(stat -c %s "$SOUND")" -eq "$paused" ] || fail "sound kept coming after F8 (before $before)"
xdotool key F8
wait_for 10 bash -c "[ \$(stat -c %s '$SOUND') -gt $paused ]" || fail "F8 did not resume"
shot resumed

step "quit stores the state"
quit_app
grep -q '^Volume%20Default%20Level=' "$SETTINGS" || grep -q 'Volume' "$SETTINGS" || fail "the volume was not stored"
grep -q 'Top%20Frame%20Rect\|Top Frame Rect' "$SETTINGS" || fail "the pane frames were not stored"

step "relaunch: the remembered session signs in without the page"
logins_before=$(log_count '"path":"/login"')
gets_before=$(log_count '"path":"/method/audio.get"')
start_app
wait_for 60 log_count_above '"path":"/method/audio.get"' "$gets_before" || fail "the remembered session did not sign in"
[ "$(log_count '"path":"/login"')" -eq "$logins_before" ] || fail "the login page was used again"
sleep 3
shot remembered-session
quit_app

if grep -q '"access_token":"[^t]' "$LOG"; then
    fail "a token appears in the clear in the sandbox log"
fi
echo "journey passed; screenshots in $SHOTS"
