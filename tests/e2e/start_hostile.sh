# Starts a user or a hostile environment can give, on this machine without a sound card:
# - standard input, output or error closed (prog 2>&-), for the program, the 64k file and
#   the capture: the show runs to its end (the X connection never becomes descriptor 2,
#   which would take ALSA's complaints and the audio message and hang the show), and the
#   capture writes its video;
# - standard output a pipe whose reader has gone: the audio message fails as a write and
#   the show runs on;
# - SDL's default audio driver without a sound card: one line in all (the audio
#   message), not ALSA's own lines before it.
. "$(dirname "$0")/common.sh"
: "${VELMORA_CAPTURE:?}"
program64k=$(dirname "$VELMORA_PROGRAM")/velmorashine-64k

# run NAME PROGRAM REDIRECTION [VAR=value...]: like show, with SDL's default audio
# driver and the redirection (2>&-, ...) applied to the program itself.
run() {
    name=$1
    program=$2
    redirection=$3
    shift 3
    status=0
    eval "env -u SDL_AUDIODRIVER VELMORA_SWAP_LOG=\"\$work/\$name.swaps\" \
        LD_PRELOAD=\"\$VELMORA_SHIM\" VELMORA_TICK_STEP=5000 \"\$@\" \
        timeout -k 5 $(left) \"\$program\" >\"\$work/\$name.out\" 2>\"\$work/\$name.err\" $redirection" ||
        status=$?
}

for program in "$VELMORA_PROGRAM" "$program64k"; do
    for redirection in '<&-' '>&-' '2>&-' '>&- 2>&-'; do
        name=$(basename "$program")-closed-$(echo "$redirection" | tr -dc '0-9<>-' | tr '<>' 'io')
        run "$name" "$program" "$redirection"
        [ "$status" -eq 0 ] || fail "$(basename "$program") $redirection: exit status $status"
        [ "$(swaps "$name")" -eq 49 ] ||
            fail "$(basename "$program") $redirection: $(swaps "$name") swaps, expected 49"
        echo "$(basename "$program") $redirection: status 0, the whole show"
    done
done

# The capture with its standard descriptors closed: ffmpeg still reads the frames.
for redirection in '<&- >&-' '2>&-'; do
    rm -f "$work/v.mkv"
    eval "\"\$VELMORA_CAPTURE\" --video \"\$work/v.mkv\" --from 160000 --to 160500 \
        >\"\$work/capture.out\" 2>\"\$work/capture.err\" $redirection" ||
        fail "capture $redirection: status $?: $(cat "$work/capture.err")"
    frames=$(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=nb_read_frames -of csv=p=0 "$work/v.mkv")
    [ "$frames" = 30 ] || fail "capture $redirection: $frames frames, not 30"
    echo "velmorashine-capture $redirection: the video, $frames frames"
done

# Standard output a pipe whose reader has gone before the audio message is written.
sh -c 'sleep 1; env SDL_AUDIODRIVER=velmora-no-such-driver VELMORA_SWAP_LOG="$1/gone.swaps" \
    LD_PRELOAD="$2" VELMORA_TICK_STEP=5000 timeout -k 5 "$4" "$3" 2>"$1/gone.err"; echo $? >"$1/gone.status"' \
    sh "$work" "$VELMORA_SHIM" "$VELMORA_PROGRAM" "$(left)" | true
waitfor "$work/gone.status"
[ "$(cat "$work/gone.status")" -eq 0 ] || fail "reader gone: exit status $(cat "$work/gone.status")"
[ "$(swaps gone)" -eq 49 ] || fail "reader gone: $(swaps gone) swaps, expected 49"
echo "standard output a pipe whose reader has gone: status 0, the whole show"

# SDL's default audio driver: one line on both streams together.
run default "$VELMORA_PROGRAM" ''
[ "$status" -eq 0 ] || fail "default driver: exit status $status"
lines=$(cat "$work/default.out" "$work/default.err" | wc -l)
if [ "$lines" -eq 0 ]; then
    echo "default driver: the sound device opened here; nothing to count"
else
    [ "$lines" -eq 1 ] && grep -q '^Unable to initialize audio: .' "$work/default.out" ||
        fail "default driver: $(cat "$work/default.out" "$work/default.err")"
    echo "default driver without a sound card: $(cat "$work/default.out")"
fi
echo "ok"
