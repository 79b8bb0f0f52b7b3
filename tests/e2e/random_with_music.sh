# Scene 11's pictures do not depend on the music. The module player calls the C
# library's random() on its own thread while the music plays; the scenes draw from their
# own generator, so every frame of scene 11 (all four quarters, including the third,
# which continues its sequence from frame to frame) is the same in two runs with the
# music playing and in a run without it.
# The clock steps 250 ms per reading, so swap n shows t = 250 n: scene 11 is swaps 794
# to 900. The frame-shot shim hashes those frames and counts the random() calls.
. "$(dirname "$0")/common.sh"
: "${VELMORA_FRAMESHOT:?}"
[ -f "$(dirname "$VELMORA_PROGRAM")/music.xm" ] || fail "no music.xm beside $VELMORA_PROGRAM"
swaps=$(seq -s, 794 900)
for run in music-a music-b silent; do
    mkdir "$work/$run"
    audio=1
    [ "$run" = silent ] && audio=0
    env SDL_AUDIODRIVER=dummy VELMORA_TICK_STEP=250 VELMORA_SHOT_SWAPS="$swaps" \
        VELMORA_SHOT_DIR="$work/$run" VELMORA_SHOT_SUMS=1 VELMORA_SHOT_AUDIO=$audio \
        LD_PRELOAD="$VELMORA_SHIM $VELMORA_FRAMESHOT" timeout -k 5 "$(left)" "$VELMORA_PROGRAM" \
        >"$work/$run.out" 2>"$work/$run.err" &
done
wait
for run in music-a music-b silent; do
    [ "$(wc -l <"$work/$run/sums.txt")" -eq 107 ] ||
        fail "$run: $(wc -l <"$work/$run/sums.txt") frames of scene 11 drawn, expected 107"
    first=$(awk 'NR == 1 { print $3 }' "$work/$run/sums.txt")
    last=$(awk 'END { print $3 }' "$work/$run/sums.txt")
    echo "$run: random() called $first times before scene 11, $((last - first)) times during it"
    cut -d' ' -f1,2 "$work/$run/sums.txt" >"$work/$run.frames"
done
for run in music-a music-b; do
    last=$(awk 'END { print $3 }' "$work/$run/sums.txt")
    first=$(awk 'NR == 1 { print $3 }' "$work/$run/sums.txt")
    [ "$last" -gt "$first" ] || fail "$run: the player drew no random numbers during scene 11"
done
for run in music-a music-b; do
    differ=$(diff "$work/silent.frames" "$work/$run.frames" | grep -c '^>' || true)
    echo "$run: $differ of 107 frames differ from the silent run"
    [ "$differ" -eq 0 ] || fail "$run: scene 11 depends on the music"
done
echo "ok"
