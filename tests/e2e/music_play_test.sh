#!/bin/sh
# Plays the soundtrack through the real program: velmorashine with music.xm beside it,
# under Xvfb, SDL's disk audio driver writing what SDL_mixer mixes. The tick shim holds
# the show's clock on a blank frame so the run lasts until this script ends it, a few
# seconds after the music has started (the scene initialisers run before it does).
# usage: music_play_test.sh PROGRAM TICKSHIM WORKDIR
set -eu
program=$1
shim=$2
work=$3
mkdir -p "$work"
raw="$work/disk.raw"
rm -f "$raw"
[ -f "$(dirname "$program")/music.xm" ] || { echo "FAIL: no music.xm beside $program"; exit 1; }

# 44100 Hz, signed 16-bit big-endian stereo whatever the program asks for (sdl12-compat).
stats() { sox -t raw -r 44100 -e signed-integer -b 16 -B -c 2 "$raw" -n stats 2>&1; }

export raw
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" VELMORA_TICK_FREEZE=244500 LD_PRELOAD="$shim" \
timeout $(( ${VELMORA_TEST_TIMEOUT:-1500} * 9 / 10 )) xvfb-run -a -s "-screen 0 640x480x24" sh -c '
    "$0" & pid=$!
    heard=0
    for i in $(seq 1 200); do
        sleep 0.5
        if [ -s "$raw" ] && sox -t raw -r 44100 -e signed-integer -b 16 -B -c 2 "$raw" -n stats 2>&1 |
            awk "/^Max level/ { exit !(\$3 > 0.01) }"; then heard=$((heard + 1)); fi
        [ $heard -ge 6 ] && break
    done
    kill $pid; wait $pid || true' "$program" > "$work/program.log" 2>&1 || true

[ -s "$raw" ] || { echo "FAIL: the program wrote no audio"; cat "$work/program.log"; exit 1; }
bytes=$(stat -c %s "$raw")
echo "mixed $((bytes / 176400)) s of audio"
stats | sed -n '1,6p'
peak=$(stats | awk '/^Pk lev dB/ { print $4 }')
rmsSound=$(sox -t raw -r 44100 -e signed-integer -b 16 -B -c 2 "$raw" -n silence 1 0.01 0.1% stats 2>&1 |
           awk '/^RMS lev dB/ { print $4 }')
echo "peak $peak dB, RMS after the first sound $rmsSound dB"
if awk -v p="$peak" -v r="$rmsSound" 'BEGIN { exit !(p > -40 && r > -50) }'; then exit 0; fi
echo "FAIL: the program's music is silent"
exit 1
