#!/bin/sh
# Start-up of the normal program and of velmorashine-64k, side by side: the time from
# starting the executable to its first frame of the show (the display and the audio
# opened, the module loaded or composed, the font, the waiting frame, every scene
# initialiser, the music started). Prints the median of RUNS runs of each under Xvfb,
# audio to SDL's dummy driver; the fastest run shows the cost best on a busy machine.
# Run by hand, not a test:
#   bench/bench_startup_64k.sh BUILD [RUNS]
set -eu
build=$(cd "$1" && pwd)
runs=${2:-7}
xvfb-run -a -s "-screen 0 640x480x24" sh -c '
    build=$1
    runs=$2
    work=$(mktemp -d)
    trap "rm -rf \"$work\"" EXIT
    : >"$work/velmorashine.ms"
    : >"$work/velmorashine-64k.ms"
    # Taken in turns, so both see the same load.
    for i in $(seq 1 "$runs"); do
        for program in velmorashine velmorashine-64k; do
            rm -rf "$work/pause" && mkdir "$work/pause"
            started=$(date +%s%N)
            SDL_AUDIODRIVER=dummy VELMORA_TICK_STEP=122500 VELMORA_PAUSE_AT=2 \
                VELMORA_PAUSE_DIR="$work/pause" LD_PRELOAD="$build/tests/shims/libtickshim.so" \
                "$build/app/$program" >/dev/null 2>&1 &
            pid=$!
            while [ ! -e "$work/pause/paused" ]; do
                kill -0 $pid 2>/dev/null || { echo "$program ended before its first frame"; exit 1; }
                sleep 0.005
            done
            shown=$(stat -c %.9Y "$work/pause/paused" | tr -d .)
            touch "$work/pause/go"
            wait $pid
            echo $(((shown - started) / 1000000)) >>"$work/$program.ms"
        done
    done
    for program in velmorashine velmorashine-64k; do
        sort -n "$work/$program.ms" | awk -v p=$program -v n=$runs "{ v[NR] = \$1 }
            END { printf \"%s: first frame after %d ms (median of %d), fastest %d ms\\n\", p, v[int((NR + 1) / 2)], n, v[1] }"
    done' sh "$build" "$runs"
