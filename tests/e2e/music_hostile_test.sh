#!/bin/sh
# Hostile "music.xm" files through the program's own loading path and SDL_mixer's player,
# mixing into SDL's disk audio driver as fast as it goes: a generated corpus of broken
# modules, and files that are not modules at all (a directory, a FIFO, a 4 GiB sparse
# file, a link to /dev/zero, an empty file, a WAV and an Ogg renamed). Nothing may crash
# or hang: every file is played or refused, the refuse-* ones and the non-modules are
# refused, and the well-formed modules play and are heard.
# usage: music_hostile_test.sh MAKE_HOSTILE_XM PLAY_MUSIC WORKDIR
set -eu
make=$1
play=$2
work=$3
rm -rf "$work"
mkdir -p "$work/valid" "$work/hostile" "$work/other"
"$make" "$work"

other="$work/other"
mkdir "$other/directory.xm"
mkfifo "$other/fifo.xm"
truncate -s 4G "$other/sparse-4G.xm"
ln -s /dev/zero "$other/dev-zero.xm"
: >"$other/empty.xm"
sox -n -r 22050 -c 1 -t wav "$other/wav.xm" synth 1 sine 440
# An Ogg only where sox was built with Vorbis.
sox -n -r 22050 -c 1 -t ogg "$other/ogg.xm" synth 1 sine 440 2>/dev/null || rm -f "$other/ogg.xm"

fail() {
    echo "FAIL: $*"
    exit 1
}
# run SECONDS FILE...: plays them all in one process; its report goes to $work/report.
run() {
    status=0
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0 \
        timeout 300 "$play" "$@" >>"$work/report" 2>>"$work/stderr" || status=$?
    [ "$status" -eq 0 ] || fail "play_music ended with status $status after: $(tail -n 1 "$work/report")"
}
: >"$work/report"
start=$(date +%s)
run 20 "$work"/valid/*.xm
run 4 "$work"/hostile/*.xm "$other"/*
echo "$(($(date +%s) - start)) s for $(wc -l <"$work/report") files"

total=$(($(ls "$work/valid" | wc -l) + $(ls "$work/hostile" | wc -l) + $(ls "$other" | wc -l)))
[ "$(wc -l <"$work/report")" -eq "$total" ] || fail "$(wc -l <"$work/report") results for $total files"
grep -v -E '^(played [0-9]+|refused) ' "$work/report" && fail "a file was neither played nor refused"
for f in "$work"/valid/*.xm; do
    peak=$(awk -v f="$f" '$1 == "played" && $3 == f { print $2 }' "$work/report")
    [ -n "$peak" ] || fail "refused the well-formed $(basename "$f")"
    [ "$peak" -gt 3000 ] || fail "$(basename "$f") played silently (peak $peak)"
done
for f in "$work"/hostile/refuse-*.xm "$other"/*; do
    grep -q -x "refused $f" "$work/report" || fail "did not refuse $(basename "$f")"
done
echo "played $(grep -c '^played' "$work/report"), refused $(grep -c '^refused' "$work/report")"
