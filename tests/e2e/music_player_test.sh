#!/bin/sh
# Plays the soundtrack through the show's own player (the program's loadMusic and
# SDL_mixer's module player at the program's audio settings, in play_music) into SDL's
# disk audio driver as fast as it mixes, and measures the render (measure_soundtrack):
# its rows against the clock, a clear change at every scene start, its level.
# usage: music_player_test.sh PLAY_MUSIC MEASURE MODULE WORKDIR
set -eu
play=$1
measure=$2
module=$3
work=$4
mkdir -p "$work"
raw="$work/disk.raw"
rm -f "$raw"
# The song lasts 246 s; the render also holds the silence mixed before it starts.
if ! SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" SDL_DISKAUDIODELAY=0 \
        "$play" 247 "$module" > "$work/play.log" 2>&1 ||
        ! grep -q '^played ' "$work/play.log"; then
    echo "FAIL: the player did not play $module"
    cat "$work/play.log"
    exit 1
fi
"$measure" "$module" "$raw"
