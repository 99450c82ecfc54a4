#!/usr/bin/env bash
# A user's journey through the real window: the shipped tunebox binary and
# tunebox-sandbox run as separate processes on an X server (Xvfb when there is
# no display), driven with xdotool; every step checks the sandbox's request log
# or the app's stored state, and saves a screenshot.
#
# usage: journey.sh TUNEBOX_BIN SANDBOX_BIN
#   TB_SHOTS=folder         where the screenshots go
#   TB_JOURNEY_DISPLAY=here run on the current display instead of a private Xvfb
#   TB_JOURNEY_PATIENCE=N   multiply every wait's limit by N (default 3)
set -euo pipefail

TUNEBOX="$(realpath "$1")"
SANDBOX="$(realpath "$2")"
PATIENCE="${TB_JOURNEY_PATIENCE:-3}"

# The clicks land at fixed places: no other program's window may stand in
# their way, so the journey has an X server of its own.
if [ "${TB_JOURNEY_DISPLAY:-}" != here ] && [ -z "${TB_JOURNEY_XVFB:-}" ]; then
    export TB_JOURNEY_XVFB=1
    exec xvfb-run -a -s "-screen 0 1400x900x24" bash "$0" "$@"
fi
# A private session bus: the app offers its player there over MPRIS, and
# playerctl reads the app's state from it.
if [ -z "${TB_JOURNEY_BUS:-}" ]; then
    export TB_JOURNEY_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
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
# a moment; it writes into a pipe that pv drains at real time (44.1 kHz, 16-bit
# stereo), which paces playback like a sound card would. The sound lands in
# sound.pcm.
SOUND="$WORK/sound.pcm"
mkfifo "$WORK/sound.fifo"
export TUNEBOX_AUDIO_PCM_FILE="$WORK/sound.fifo"
export LC_ALL=C.UTF-8

LOG="$WORK/sandbox.log"
SETTINGS="$XDG_CONFIG_HOME/tunebox/tunebox.conf"
SANDBOX_PID=""
APP_PID=""
# Every time the app opens the pipe anew, the reader opens it anew too.
(while true; do pv -q -L 176400 -B 16384 <"$WORK/sound.fifo" >>"$SOUND" || sleep 0.2; done) &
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
    echo "keyboard focus: $(xdotool getwindowfocus getwindowname 2>&1)" >&2
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        echo "window $w \"$(xdotool getwindowname "$w")\" $(xdotool getwindowgeometry "$w" | tail -n +2 | tr -s ' \n' ' ')" >&2
    done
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

# wait_for SECONDS COMMAND...: retries COMMAND until it succeeds, for SECONDS
# times the patience (a busy machine is slow, never wrong).
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds * PATIENCE))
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

# Coordinates inside the window (placed at 0,0, 1100x720; the status bar takes its bottom 22 pixels).
click() { xdotool mousemove "$1" "$2" click 1; }
double_click() { xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1; }
ROW1=152
ROW2=185
ROW3=213
SEARCH_FIELD="400 99"
PREVIOUS_BUTTON="32 51"
NEXT_BUTTON="115 51"
BROADCAST_BUTTON="954 51"
ADD_BUTTON="1034 51"
ROW_DOWNLOAD_X=44
DOWNLOADS_ROW2=635
# The first row of the download list once the divider stands at 480 (step 13).
DOWNLOADS_ROW1_LOWER_SPLIT=521
# The play queue stands right of the downloads; its rows once the divider stands at 480.
QUEUE_X=900
QUEUE_ROW1_LOWER_SPLIT=549
START_BUTTON="49 680"
PAUSE_BUTTON="135 680"
SPLIT_DIVIDER_Y=564
# My playlists, in the panel behind the arrow by the search field (open, the tables stand below it).
ALT_SEARCH_ARROW="947 98"
PLAYLISTS_ROW1="400 162"
PLAYLISTS_NEW_BUTTON="1019 161"
PLAYLISTS_ADD_BUTTON="1019 245"

head_count() { log_count '"method":"HEAD"'; }
# probes_settle HEADS_BEFORE: waits until the search's size probes have begun
# (its answer has arrived and the search field takes typing again) and then
# until no probe came for two seconds.
probes_settle() {
    wait_for 120 log_count_above '"method":"HEAD"' "$1" || return 1
    local last=-1 now
    while now=$(head_count) && [ "$now" != "$last" ]; do
        last=$now
        sleep 2
    done
}

search_for() {
    click $SEARCH_FIELD
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
}

# The player's state as the desktop sees it, over MPRIS.
pc() { playerctl -p tunebox "$@" 2>/dev/null; }
status_is() { [ "$(pc status)" = "$1" ]; }
title_is_not() { local t; t="$(pc metadata xesam:title)"; [ -n "$t" ] && [ "$t" != "$1" ]; }
title_is() { [ "$(pc metadata xesam:title)" = "$1" ]; }
bitrate() { pc metadata tunebox:kbps; }
has_bitrate() { [ -n "$(bitrate)" ]; }
# position_between LOW HIGH (seconds)
position_between() {
    awk -v p="$(pc position)" -v lo="$1" -v hi="$2" 'BEGIN { exit !(p != "" && p >= lo && p <= hi) }'
}
sound_size() { stat -c %s "$SOUND" 2>/dev/null || echo 0; }
sound_grows_beyond() { [ "$(sound_size)" -gt "$1" ]; }
sound_settles() { local size; size=$(sound_size); sleep 1.5; [ "$(sound_size)" -eq "$size" ]; }

# Downloads are told from streaming by their client: mpv says "libmpv".
download_gets() { grep '"method":"GET","path":"/audio/' "$LOG" | grep -vc '"User-Agent":"libmpv"' || true; }
download_gets_above() { [ "$(download_gets)" -gt "$1" ]; }
# A download asked for the rest of its file, with If-Range.
download_resumed() {
    grep '"Range":"bytes=[1-9]' "$LOG" | grep -v '"User-Agent":"libmpv"' | grep -q '"If-Range"'
}
downloads_folder="$HOME/Downloads"
# A download is written to "Artist - Title.mp3.part" and renamed to
# "Artist - Title.mp3" once complete: the sizes of both kinds of file.
mp3_sizes() {
    find "$downloads_folder" -maxdepth 1 \( -name '*.mp3' -o -name '*.mp3.part' \) -printf '%f %s\n' 2>/dev/null | sort
}
partial_files() { find "$downloads_folder" -maxdepth 1 -name '*.mp3.part' 2>/dev/null; }
setting() { grep -m1 "^$1=" "$SETTINGS" | cut -d= -f2-; }

step "start the sandbox"
# The friend's second and third tracks come as VK hands out most tracks today: HLS playlists of
# AES-128 segments; every other track is one mp3 file.
sed -e 's/"id": 20002,/"id": 20002, "delivery": "hls",/' -e 's/"id": 20003,/"id": 20003, "delivery": "hls",/' \
    "$(dirname "$0")/../../sandbox/catalog.json" >"$WORK/catalog.json"
[ "$(grep -c '"delivery": "hls"' "$WORK/catalog.json")" -eq 2 ] || fail "the mixed catalogue was not made"
# File bodies come at 200 kB/s, so that a download can be paused half-way.
"$SANDBOX" --port 0 --data "$WORK/data" --log "$LOG" --catalog "$WORK/catalog.json" --drip '/audio/*=200000' \
    >"$WORK/sandbox.out" 2>"$WORK/sandbox.err" &
SANDBOX_PID=$!
wait_for 300 test -s "$WORK/data/vkapi.json" || fail "the sandbox did not start"
BASE="$(head -n1 "$WORK/sandbox.out")"

step "first start: the sign-in page"
start_app
wait_for 60 log_has '"path":"/authorize"' || fail "no authorisation request"
sleep 4
shot signin-page

step "sign in as demo through the page"
# The page may still be drawing on a busy machine: what is typed or clicked
# before it is ready is lost, so each step is tried again until the sandbox
# got its request.
type_login() {
    click 550 258
    xdotool key ctrl+a
    xdotool type --delay 30 demo
    xdotool key Tab ctrl+a
    xdotool type --delay 30 demo
    xdotool key Return
    wait_for 10 log_has '"path":"/login"'
}
wait_for 60 type_login || fail "the login form was not sent"
sleep 3
shot allow-page
allow_access() {
    click 551 309
    wait_for 10 log_has '"path":"/grant"'
}
wait_for 60 allow_access || fail "the access was not granted"
wait_for 30 log_has '"path":"/method/audio.get"' || fail "my music was not fetched after sign-in"
wait_for 30 log_has '"path":"/method/stats.trackVisitor"' || fail "the visit was not reported"
wait_for 60 log_count_above '"method":"HEAD"' 20 || fail "the size probes did not run"
sleep 2
shot my-music

step "the empty window: a search that finds nothing"
search_for "Zzyzx Quorble"
wait_for 30 log_has '"q":"Zzyzx Quorble"' || fail "audio.search was not sent with the phrase"
sleep 2
shot empty-window

step "a free phrase"
heads=$(head_count)
# The first size probes answer slowly, so that the status bar is seen counting the sizes.
curl -s -X POST -d '{"add_faults": [{"path": "/audio/*", "method": "HEAD", "delay_ms": 4000, "times": 6}]}' \
    "$BASE/__control" | grep -q '"ok": *true' || fail "the sandbox did not take the slow probes"
search_for "Midnight"
wait_for 30 log_has '"q":"Midnight"' || fail "audio.search was not sent with the phrase"
sleep 2
shot status-probing
probes_settle "$heads" || fail "the tracks were not probed"
shot search-phrase

step "the context menu of a result"
xdotool mousemove 300 $ROW1 click 3
sleep 1
shot context-menu
xdotool key Escape
sleep 1

step "play a track by double click"
double_click 300 $ROW1
wait_for 30 log_has '"method":"GET","path":"/audio/' || fail "the track was not streamed"
wait_for 30 status_is Playing || fail "MPRIS does not say Playing"
wait_for 30 test -s "$SOUND" || fail "no sound came out"
FIRST_TITLE="$(pc metadata xesam:title)"
[ -n "$FIRST_TITLE" ] || fail "no title in the MPRIS metadata"
sleep 2
shot playing

step "pause and resume with F8"
before=$(sound_size)
xdotool key F8
wait_for 10 status_is Paused || fail "F8 did not pause (before $before)"
# mpv's pcm output hands the pipe its samples in blocks of about 1.5 s: what
# was handed over before the pause still comes through, then nothing more.
wait_for 15 sound_settles || fail "sound kept coming after F8"
paused=$(sound_size)
sleep 2
[ "$(sound_size)" -eq "$paused" ] || fail "sound came again while paused"
xdotool key F8
wait_for 10 status_is Playing || fail "F8 did not resume"
wait_for 10 sound_grows_beyond "$paused" || fail "no sound after resuming"
shot resumed

step "seek, next and previous"
# A click at three quarters of the time slider jumps there (the file is
# buffered by now).
wait_for 30 position_between 0.1 100000 || fail "no position"
click 650 61
wait_for 10 position_between 20 100000 || fail "the click on the time slider did not seek (at $(pc position))"
shot seeked
# Past three seconds, Previous starts the same track again.
click $PREVIOUS_BUTTON
wait_for 10 position_between 0 5 || fail "Previous did not restart the track (at $(pc position))"
title_is "$FIRST_TITLE" || fail "Previous past three seconds changed the track"
slow_seen=0
for _ in 1 2 3 4; do
    previous_title="$(pc metadata xesam:title)"
    click $NEXT_BUTTON
    wait_for 20 title_is_not "$previous_title" || fail "Next did not change the track"
    kbps="$(bitrate)"
    if [ -n "$kbps" ] && [ "$kbps" -lt 128 ]; then slow_seen=1; fi
done
[ "$slow_seen" = 1 ] || fail "no track under 128 kbps among the first five: the filter step would prove nothing"
wait_for 20 status_is Playing || fail "the fifth track does not play"
# Within three seconds of a track's start, Previous goes to the track before.
previous_title="$(pc metadata xesam:title)"
streams_before=$(grep -c '"User-Agent":"libmpv"' "$LOG")
click $NEXT_BUTTON
wait_for 20 title_is_not "$previous_title" || fail "Next did not change the track"
click $PREVIOUS_BUTTON
wait_for 20 title_is "$previous_title" || fail "Previous did not go back to \"$previous_title\""
wait_for 20 log_count_above '"User-Agent":"libmpv"' "$((streams_before + 1))" || fail "the previous track was not streamed again"
wait_for 20 status_is Playing || fail "the previous track does not play"
shot previous

step "broadcast the playing track and add it to my music"
click $BROADCAST_BUTTON
wait_for 20 log_has '"path":"/method/audio.setBroadcast"' || fail "no audio.setBroadcast after the broadcast toggle"
click $ADD_BUTTON
wait_for 20 log_has '"path":"/method/audio.add"' || fail "no audio.add after the add button"
grep '"path":"/method/audio.add"' "$LOG" | grep -q '"owner_id":"[-0-9]*"' || fail "audio.add without the track's owner"
shot broadcast-and-add

step "my playlists: make one and add two tracks to it"
# Two rows of the list on screen, chosen before the panel pushes the tables down.
click 600 $ROW1
xdotool keydown ctrl
click 600 $ROW2
xdotool keyup ctrl
click $ALT_SEARCH_ARROW
wait_for 20 log_has '"path":"/method/audio.getPlaylists"' || fail "My playlists did not ask for the playlists"
click $PLAYLISTS_NEW_BUTTON
title_sheet() {
    SHEET="$(xdotool search --onlyvisible --name '^My playlists$' 2>/dev/null | head -n1)"
    [ -n "$SHEET" ]
}
wait_for 10 title_sheet || fail "New… asked for no title"
xdotool windowfocus --sync "$SHEET" 2>/dev/null || true
xdotool type --delay 20 "Journey mix"
xdotool key Return
wait_for 20 log_has '"path":"/method/audio.createPlaylist"' || fail "the playlist was not made"
grep '"path":"/method/audio.createPlaylist"' "$LOG" | grep -q '"title":"Journey mix"' || fail "the playlist was made with another title"
sleep 1
click $PLAYLISTS_ADD_BUTTON
wait_for 20 log_has '"path":"/method/audio.addToPlaylist"' || fail "the tracks were not added"
grep '"path":"/method/audio.addToPlaylist"' "$LOG" | grep -q '"audio_ids":"[-0-9]*_[0-9]*,[-0-9]*_[0-9]*"' ||
    fail "audio.addToPlaylist did not name the two tracks"
sleep 1
shot playlist-made
# A double click opens it: its two tracks are the list.
double_click $PLAYLISTS_ROW1
playlist_listed() { grep '"path":"/method/audio.get"' "$LOG" | grep -q '"playlist_id"'; }
wait_for 20 playlist_listed || fail "the playlist's tracks were not asked for"
sleep 2
shot playlist-open

step "three kinds of links"
heads=$(head_count)
search_for "https://vk.com/wall-2001"
wait_for 30 log_has '"path":"/method/wall.get"' || fail "a wall link did not ask for the wall"
grep '"path":"/method/wall.get"' "$LOG" | grep -q '"owner_id":"-2001"' || fail "wall.get for the wrong owner"
probes_settle "$heads" || fail "the wall's tracks were not probed"
shot link-wall
heads=$(head_count)
search_for "vk.com/audios1001?album_id=501"
wait_for 30 log_has '"album_id":"501"' || fail "an album link did not ask for the album"
probes_settle "$heads" || fail "the album's tracks were not probed"
shot link-album
heads=$(head_count)
search_for "https://vk.com/anna.petrova"
wait_for 30 log_has '"screen_name":"anna.petrova"' || fail "a page name was not resolved"
wait_for 30 bash -c "grep '\"path\":\"/method/audio.get\"' '$LOG' | grep -q '\"owner_id\":\"1002\"'" ||
    fail "the friend's music was not asked for"
probes_settle "$heads" || fail "the friend's tracks were not probed"
shot link-friend

step "the token revoked mid-session: the next search still lists tracks"
curl -s -X POST -d '{"revoke_tokens": true}' "$BASE/__control" | grep -q '"ok": *true' ||
    fail "the sandbox did not revoke the tokens"
authorizations=$(log_count '"path":"/authorize"')
logins=$(log_count '"path":"/login"')
heads=$(head_count)
search_for "Neon"
wait_for 30 log_count_above '"path":"/authorize"' "$authorizations" || fail "no new sign-in after the token was refused"
neon_searches() { [ "$(log_count '"q":"Neon"')" -ge 2 ]; }
wait_for 30 neon_searches || fail "the search was not repeated after the new sign-in"
tokens=$(grep '"q":"Neon"' "$LOG" | grep -o '"access_token":"token#[0-9]*"' | sort -u | wc -l)
[ "$tokens" -ge 2 ] || fail "the search was repeated with the refused token"
probes_settle "$heads" || fail "the repeated search's tracks were not probed"
[ "$(log_count '"path":"/login"')" = "$logins" ] || fail "the login form was asked for although the session held"
shot token-renewed

step "options: one download at a time, at least 128 kbps, keep the download list"
options_shown() { xdotool search --onlyvisible --name '^Options' >/dev/null 2>&1; }
for _ in 1 2 3; do
    click 34 8
    sleep 1
    click 62 30
    wait_for 5 options_shown && break
done
options_shown || fail "the options sheet did not open from the menu"
OPTIONS="$(xdotool search --onlyvisible --name '^Options' | head -n1)"
# Without a window manager nobody hands the keyboard to the new window.
xdotool windowfocus --sync "$OPTIONS" 2>/dev/null || true
sleep 2
shot options
# Places in the sheet from its top left corner (the fields and the first switch) and from its bottom
# right one (Done), so that a sheet grown by more switches is still hit.
options_at() { xdotool getwindowgeometry --shell "$OPTIONS" | sed -n "s/^$1=//p"; }
OX=$(options_at X)
OY=$(options_at Y)
OR=$((OX + $(options_at WIDTH)))
OB=$((OY + $(options_at HEIGHT)))
# Parallel downloads.
click $((OX + 171)) $((OY + 161))
xdotool key ctrl+a
xdotool type 1
# The slider, right of the labels (the longest label sets where the fields begin).
click $((OX + 200)) $((OY + 184))
# The slider counts steps of 32 kbps from 0.
xdotool key Home Right Right Right Right
# "Keep the download list between runs" is off by default (below the loudness row).
click $((OX + 31)) $((OY + 244))
sleep 1
shot options-changed
sleep 1
click $((OR - 52)) $((OB - 23))
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Options' >/dev/null 2>&1" || fail "Done did not close the options sheet"
find_window && xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
wait_for 20 bash -c "grep -q '^Stream%20Limit=1$' '$SETTINGS'" || fail "the stream limit was not stored: $(grep Limit "$SETTINGS" 2>&1 | tr '\n' ' ')"
[ "$(setting Filter%20Kbps)" = 128 ] || fail "the filter was not stored as 128"
[ "$(setting Save%20Downloads%20History)" = true ] || fail "keeping the download list was not stored"

step "the next search hides the slow tracks"
searches_before=$(log_count '"q":"Midnight"')
heads=$(head_count)
search_for "Midnight"
wait_for 30 log_count_above '"q":"Midnight"' "$searches_before" || fail "the search was not sent again"
probes_settle "$heads" || fail "the tracks were not probed"
shot filtered
double_click 300 $ROW1
wait_for 20 status_is Playing || fail "the first filtered track does not play"
for _ in 1 2 3 4 5; do
    wait_for 30 has_bitrate || fail "no bitrate for \"$(pc metadata xesam:title)\""
    kbps="$(bitrate)"
    [ -n "$kbps" ] && [ "$kbps" -ge 128 ] || fail "a track of $kbps kbps is listed despite the filter"
    previous_title="$(pc metadata xesam:title)"
    click $NEXT_BUTTON
    wait_for 20 title_is_not "$previous_title" || fail "Next did not change the track"
done
wait_for 20 status_is Playing || fail "the last track does not play"
xdotool key F8
wait_for 10 status_is Paused || fail "F8 did not pause"

step "two downloads, one at a time, one paused and resumed"
gets_before=$(download_gets)
click $ROW_DOWNLOAD_X $ROW2
sleep 0.5
click $ROW_DOWNLOAD_X $ROW3
wait_for 20 download_gets_above "$gets_before" || fail "no download started"
sleep 1.5
[ "$(download_gets)" -eq $((gets_before + 1)) ] || fail "more than one download ran with a stream limit of 1"
shot downloading
something_written() { [ -n "$(find "$downloads_folder" -maxdepth 1 -name '*.mp3.part' -size +0)" ]; }
wait_for 20 something_written || fail "nothing was written before the pause"
# The first one added is the lower row (newest first); pause it half-way.
click 400 $DOWNLOADS_ROW2
click $PAUSE_BUTTON
# The click is handled once the files stop growing; then they stay as they are.
sizes_settle() { local sizes; sizes="$(mp3_sizes)"; sleep 1.5; [ "$(mp3_sizes)" = "$sizes" ]; }
wait_for 20 sizes_settle || fail "the download did not stop after Pause"
sizes_paused="$(mp3_sizes)"
sleep 2
[ "$(mp3_sizes)" = "$sizes_paused" ] || fail "a download kept writing after Pause"
shot paused-download
click 400 $DOWNLOADS_ROW2
click $START_BUTTON
wait_for 20 download_resumed || fail "the resumed download did not ask for the rest with If-Range"
downloads_begun() { [ "$(mp3_sizes | wc -l)" -ge 2 ]; }
wait_for 30 downloads_begun || fail "the second download did not start"
# Each file holds byte for byte what the sandbox serves, behind the ID3v2 tag
# that the app puts in front.
holds_audio() {
    local expected="$1" size f
    size=$(stat -c %s "$expected")
    for f in "$downloads_folder"/*.mp3; do
        [ "$(stat -c %s "$f")" -ge "$size" ] && tail -c "$size" "$f" | cmp -s - "$expected" && return 0
    done
    return 1
}
for path in $(grep '"method":"GET","path":"/audio/' "$LOG" | grep -v libmpv | grep -o '"path":"[^"]*"' | cut -d'"' -f4 | sort -u); do
    curl -s "$BASE$path" -o "$WORK/expected.mp3"
    wait_for 60 holds_audio "$WORK/expected.mp3" || fail "no downloaded file holds the audio of $path"
done
wait_for 60 bash -c "[ -z \"\$(find '$downloads_folder' -maxdepth 1 -name '*.mp3.part')\" ]" ||
    fail "a partial file is left after the downloads completed: $(partial_files)"
for f in "$downloads_folder"/*.mp3; do
    artist="$(ffprobe -v error -show_entries format_tags=artist -of default=nw=1:nk=1 "$f")"
    [ -n "$artist" ] && [[ "$(basename "$f")" == "$artist - "* ]] || fail "$(basename "$f") carries no artist tag"
done
sleep 1
shot downloads-done

step "move the divider, then quit: the state is stored"
xdotool mousemove 550 $SPLIT_DIVIDER_Y mousedown 1 mousemove 550 500 sleep 0.3 mousemove 550 480 mouseup 1
sleep 1
shot divider-moved
quit_app
[ -n "$(setting Volume%20Default%20Level)" ] || fail "the volume was not stored"
[ "$(setting Broadcast)" = true ] || fail "the broadcast flag was not stored"
top_frame="$(setting Top%20Frame%20Rect)"
[ -n "$top_frame" ] || fail "the pane frames were not stored"
history="$(setting Downloads%20History)"
[ "$(grep -o 'vkID' <<<"$history" | wc -l)" -eq 2 ] || fail "the download list was not stored: $history"

step "relaunch: the remembered session signs in without the page"
logins_before=$(log_count '"path":"/login"')
gets_before=$(log_count '"path":"/method/audio.get"')
start_app
wait_for 60 log_count_above '"path":"/method/audio.get"' "$gets_before" || fail "the remembered session did not sign in"
[ "$(log_count '"path":"/login"')" -eq "$logins_before" ] || fail "the login page was used again"
sleep 3
shot remembered-session

step "a narrow and a tall window"
find_window || fail "the window is gone"
xdotool windowsize "$WINDOW" 640 720
sleep 2
shot narrow-window
xdotool windowsize "$WINDOW" 1100 880
sleep 2
shot tall-window
xdotool windowsize "$WINDOW" 1100 720
sleep 1

step "quit again: the download list, the broadcast flag and the split came back"
quit_app
[ "$(setting Broadcast)" = true ] || fail "the broadcast flag did not come back"
[ "$(setting Top%20Frame%20Rect)" = "$top_frame" ] || fail "the split did not come back: $(setting Top%20Frame%20Rect) after $top_frame"
[ "$(grep -o 'vkID' <<<"$(setting Downloads%20History)")" = "$(grep -o 'vkID' <<<"$history")" ] ||
    fail "the download list did not come back"

step "killed mid-download: the next start shows it paused with its progress, and Start finishes it"
# The tracks played so far were kept in the cache of played tracks, from which a download is a copy;
# this step is about a transfer, so it starts without them.
[ -n "$(find "$XDG_CACHE_HOME/tunebox/tracks" -name '*_*.mp3' 2>/dev/null)" ] || fail "no played track was kept"
rm -rf "$XDG_CACHE_HOME/tunebox/tracks"
start_app
heads=$(head_count)
search_for "Midnight"
probes_settle "$heads" || fail "the tracks were not probed"
finished_before="$(find "$downloads_folder" -maxdepth 1 -name '*.mp3' | sort)"
gets_before=$(download_gets)
click $ROW_DOWNLOAD_X $ROW1
wait_for 20 download_gets_above "$gets_before" || fail "the download did not start"
# Killed once the kept list says that a good part of the file is there.
stored_progress() {
    [ -n "$(find "$downloads_folder" -maxdepth 1 -name '*.mp3.part' -size +300k)" ] &&
        setting Downloads%20History | grep -q 'resume'
}
wait_for 30 stored_progress || fail "the download's progress was not stored as it went"
shot before-kill
kill -KILL "$APP_PID"
wait_for 10 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "the app did not die"
APP_PID=""
partial="$(partial_files)"
[ "$(wc -l <<<"$partial")" -eq 1 ] && [ -s "$partial" ] || fail "the kill did not leave one partial file: $partial"
[ ! -e "${partial%.part}" ] || fail "the unfinished file carries the track's name"
[ "$(find "$downloads_folder" -maxdepth 1 -name '*.mp3' | sort)" = "$finished_before" ] ||
    fail "a file under a track's name appeared while the download ran"
killed_size=$(stat -c %s "$partial")
start_app
# Back paused (status 3) with the bytes that the partial file holds.
paused_in_list() { setting Downloads%20History | grep -Eq 'status[^0-9,]*3[^0-9]'; }
wait_for 20 paused_in_list || fail "the killed download did not come back paused: $(setting Downloads%20History)"
[ "$(stat -c %s "$partial")" -eq "$killed_size" ] || fail "the partial file changed before Start"
sleep 1
shot killed-download-paused
resumed_before=$(grep '"Range":"bytes=[1-9]' "$LOG" | grep -v libmpv | grep -c '"If-Range"' || true)
click 400 $DOWNLOADS_ROW1_LOWER_SPLIT
click $START_BUTTON
resumed_again() {
    [ "$(grep '"Range":"bytes=[1-9]' "$LOG" | grep -v libmpv | grep -c '"If-Range"')" -gt "$resumed_before" ]
}
wait_for 20 resumed_again || fail "Start did not ask for the rest of the killed download with If-Range"
wait_for 60 test -e "${partial%.part}" || fail "the killed download did not complete"
[ ! -e "$partial" ] || fail "the partial file is left after completion"
path="$(grep '"method":"GET","path":"/audio/' "$LOG" | grep -v libmpv | tail -n1 | grep -o '"path":"[^"]*"' | cut -d'"' -f4)"
curl -s "$BASE$path" -o "$WORK/expected.mp3"
size=$(stat -c %s "$WORK/expected.mp3")
tail -c "$size" "${partial%.part}" | cmp -s - "$WORK/expected.mp3" ||
    fail "the resumed file does not hold the audio of $path byte for byte"
shot killed-download-finished
quit_app

step "a mixed list: an HLS track is probed, played and downloaded as an mp3 file"
start_app
heads=$(head_count)
search_for "https://vk.com/anna.petrova"
probes_settle "$heads" || fail "the friend's mp3 tracks were not probed"
hls_probed() {
    grep '"path":"/hls/1002_20002/seg-4.ts"' "$LOG" | grep -v libmpv | grep -q '"Range":"bytes=0-8191"'
}
wait_for 30 hls_probed || fail "the HLS track's first clear segment was not probed"
grep '"path":"/hls/1002_20002/index.m3u8"' "$LOG" | grep -q '"extra":"[0-9a-f]*"' || fail "the playlist was asked for without its extra"
shot mixed-list
# Row 1 is 20001 (128 kbps), row 2 the HLS track 20002 (192 kbps).
double_click 300 $ROW2
wait_for 30 bash -c "grep '\"path\":\"/hls/1002_20002/seg-' '$LOG' | grep -q libmpv" || fail "the HLS track was not streamed"
wait_for 30 status_is Playing || fail "the HLS track does not play"
title_is "Последний рассвет" || fail "another track plays: $(pc metadata xesam:title)"
wait_for 30 has_bitrate || fail "no bitrate for the HLS track"
[ "$(bitrate)" = 192 ] || fail "the HLS track's bitrate is $(bitrate), not 192"
sound_before=$(sound_size)
wait_for 20 sound_grows_beyond "$sound_before" || fail "no sound from the HLS track"
shot playing-hls
xdotool key F8
wait_for 10 status_is Paused || fail "F8 did not pause the HLS track"
click $ROW_DOWNLOAD_X $ROW2
hls_file="$downloads_folder/Белые Ночи - Последний рассвет.mp3"
extra="$(grep -o '"path":"/hls/1002_20002/index.m3u8","query":{"extra":"[0-9a-f]*"' "$LOG" | head -n1 | grep -o '[0-9a-f]*"$' | tr -d '"')"
[ -n "$extra" ] || fail "no extra for the HLS playlist in the log"
ffmpeg -nostdin -v error -y -i "$BASE/hls/1002_20002/index.m3u8?extra=$extra" -c copy -f mp3 -write_xing 0 \
    -id3v2_version 0 "$WORK/hls-reference.mp3" || fail "ffmpeg could not copy the HLS track"
wait_for 60 holds_audio "$WORK/hls-reference.mp3" || fail "the downloaded HLS track does not hold ffmpeg's frames"
[ "$(ffprobe -v error -show_entries format_tags=artist -of default=nw=1:nk=1 "$hls_file")" = "Белые Ночи" ] ||
    fail "the HLS download carries no artist tag"
shot downloaded-hls

step "the About window from the Help menu"
about_shown() { xdotool search --onlyvisible --name '^About Tunebox$' >/dev/null 2>&1; }
for _ in 1 2 3; do
    click 211 8
    sleep 1
    xdotool key a
    wait_for 5 about_shown && break
done
about_shown || fail "the About window did not open from the Help menu"
sleep 1
shot about-window
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^About Tunebox$' | head -n1)" 2>/dev/null || true
xdotool key Escape
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^About Tunebox$' >/dev/null 2>&1" ||
    fail "Escape did not close the About window"
quit_app

step "the window and its options in Russian"
export LANGUAGE=ru
start_app
unset LANGUAGE
sleep 2
shot window-russian
russian_options_shown() { xdotool search --onlyvisible --name '^Настройки' >/dev/null 2>&1; }
for _ in 1 2 3; do
    click 500 640
    xdotool key ctrl+comma
    wait_for 5 russian_options_shown && break
done
russian_options_shown || fail "the Russian options sheet did not open with Ctrl+,"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Настройки' | head -n1)" 2>/dev/null || true
sleep 2
shot options-russian
xdotool key Escape
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Настройки' >/dev/null 2>&1" ||
    fail "Escape did not close the Russian options sheet"
quit_app

step "the play queue: one track played next, one from the queue, kept across a restart"
start_app
heads=$(head_count)
search_for "https://vk.com/anna.petrova"
probes_settle "$heads" || fail "the friend's tracks were not probed"
queue_file() { find "$XDG_DATA_HOME" -name playqueue.json 2>/dev/null | head -n1; }
queued() {
    local file
    file="$(queue_file)"
    [ -n "$file" ] || { echo 0; return; }
    python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["tracks"]))' "$file"
}
queued_is() { [ "$(queued)" = "$1" ]; }
# Row 3 goes to the queue (Shift+Return), row 1 before it (Ctrl+Shift+Return).
click 300 $ROW3
xdotool key shift+Return
wait_for 10 queued_is 1 || fail "Shift+Return did not add the track to the queue ($(queued))"
click 300 $ROW1
xdotool key ctrl+shift+Return
wait_for 10 queued_is 2 || fail "Ctrl+Shift+Return did not queue the track ($(queued))"
# Next takes the queue first: the track played next.
click $NEXT_BUTTON
wait_for 30 title_is "Hollow Dreams" || fail "Next did not play the track queued to play next: $(pc metadata xesam:title)"
wait_for 10 queued_is 1 || fail "the track played next is still stored as waiting"
# A double click on the queue's waiting row plays it.
double_click $QUEUE_X $QUEUE_ROW1_LOWER_SPLIT
wait_for 30 title_is_not "Hollow Dreams" || fail "the double click in the queue did not play its track"
wait_for 10 queued_is 0 || fail "the track played from the queue is still stored as waiting"
wait_for 30 status_is Playing || fail "the queued track does not play"
# Two more tracks wait in the queue (selected with Shift and a click).
click 300 $ROW1
xdotool keydown shift
click 300 $ROW2
xdotool keyup shift
xdotool key shift+Return
wait_for 10 queued_is 2 || fail "the two selected tracks were not added to the queue ($(queued))"
sleep 1
shot play-queue
xdotool key F8
wait_for 10 status_is Paused || fail "F8 did not pause the queued track"
quit_app
start_app
queued_is 2 || fail "the queue was not kept across the restart"
sleep 2
shot play-queue-restored
quit_app

if grep -q '"access_token":"[^t]' "$LOG"; then
    fail "a token appears in the clear in the sandbox log"
fi
# The sound and the downloads were checked; only the screenshots are worth keeping.
rm -f "$SOUND"
rm -rf "$downloads_folder"
echo "journey passed; screenshots in $SHOTS"
