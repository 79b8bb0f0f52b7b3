# The show in a window and drawn at larger sizes, against the capture's stills of the
# same moments at the same size, pixel for pixel. The clock steps 250 ms a reading, so
# swap n shows t = 250 n, the capture's frames at 4 frames/s; the shim holds the program
# at each moment while the screen is taken.
#   window_sizes.sh window       --window on a 1024x768 screen: a 640x480 window titled
#                                Velmorashine, class velmorashine, the pointer visible
#   window_sizes.sh window-1280  --window 1280x960 on a 1280x960 screen
#   window_sizes.sh resized      --window on a 1024x768 screen, resized to 1000x600 after
#                                the first moment: an 800x600 picture between black bars
#   window_sizes.sh full-1280    --size 1280x960 full screen on a bare 1280x960 screen
#   window_sizes.sh full-screen  --size screen, the same
. "$(dirname "$0")/common.sh"
: "${VELMORA_CAPTURE:?}" "${VELMORA_XPOKE:?}"
# Scenes 2, 4, 8, 9 (particles), 11 (its third quarter continues the C library's
# sequence) and 12.
moments="51500 99500 152000 165500 215000 234500"
case $1 in
window) args="--window" size=640x480 ;;
window-1280) args="--window 1280x960" size=1280x960 ;;
resized) args="--window" size=800x600 ;;
full-1280) args="--size 1280x960" size=1280x960 ;;
full-screen) args="--size screen" size=1280x960 ;;
*) fail "unknown case $1" ;;
esac

"$VELMORA_CAPTURE" --fps 4 --size $size --at "$(echo $moments | tr ' ' ,)" \
    --out "$work/stills" 2>"$work/capture.err" || fail "capture: $(cat "$work/capture.err")"
[ $1 != resized ] || "$VELMORA_CAPTURE" --fps 4 --at 51500 --out "$work/stills640" \
    2>"$work/capture.err" || fail "capture: $(cat "$work/capture.err")"

swaps=$(for t in $moments; do printf '%d,' $((t / 250)); done)
# shellcheck disable=SC2086
env SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_STEP=250 \
    VELMORA_PAUSE_AT=$swaps VELMORA_PAUSE_DIR="$work" timeout -k 5 "$(left)" "$VELMORA_PROGRAM" $args \
    >"$work/out" 2>"$work/err" &
pid=$!

# difference A B: the largest channel difference of two pictures, 0 to 255.
difference() {
    out=$(compare -metric PAE "$1" "$2" null: 2>&1 || true)
    awk -v s="$out" 'BEGIN { n = split(s, a, /[()]/); printf "%d\n", a[2] * 255 + 0.5 }'
}

first=1
for t in $moments; do
    waitfor "$work/paused" $pid
    rm "$work/paused"
    still="$work/stills/$(printf '%06d' "$t").png"
    line=$(xwininfo -root -tree | grep '"Velmorashine"' | head -n 1)
    id=$(echo "$line" | awk '{ print $1 }')
    [ -n "$id" ] || fail "no window titled Velmorashine at $t ms"
    case $1 in
    full-*) import -window root "$work/shot.png" ;;
    *) import -window "$id" "$work/shot.png" ;;
    esac
    shot=$(identify -format '%wx%h' "$work/shot.png")
    if [ $first = 1 ]; then
        first=0
        echo "$1: $line"
        class=$(xprop -id "$id" WM_CLASS)
        [ "$class" = 'WM_CLASS(STRING) = "velmorashine", "velmorashine"' ] ||
            fail "the window's class: $class"
        "$VELMORA_XPOKE" move 300 200
        cursor=$("$VELMORA_XPOKE" cursor)
        case $1 in
        full-*) [ "$cursor" = hidden ] || fail "full screen, the pointer is $cursor" ;;
        *) [ "$cursor" = visible ] || fail "in a window, the pointer is $cursor" ;;
        esac
        if [ $1 = resized ]; then
            [ "$shot" = 640x480 ] || fail "the window is $shot, not 640x480"
            d=$(difference "$work/shot.png" "$work/stills640/051500.png")
            [ "$d" -eq 0 ] || fail "before the resize, $t ms differs by $d"
            # Moved to the corner first, so the whole window stays on the screen.
            xdotool windowmove "$id" 0 0 windowsize "$id" 1000 600
            touch "$work/go"
            continue
        fi
    fi
    if [ $1 = resized ]; then
        [ "$shot" = 1000x600 ] || fail "the resized window is $shot, not 1000x600"
        bars=$(convert "$work/shot.png" -fill black -draw 'rectangle 100,0 899,599' \
            -format '%[fx:round(255*maxima)]' info:)
        [ "$bars" -eq 0 ] || fail "$t ms: the bars beside the picture are not black ($bars)"
        convert "$work/shot.png" -crop 800x600+100+0 +repage "$work/picture.png"
        mv "$work/picture.png" "$work/shot.png"
        shot=800x600
    fi
    [ "$shot" = $size ] || fail "$t ms: the picture is $shot, not $size"
    d=$(difference "$work/shot.png" "$still")
    echo "$1: $t ms: largest channel difference $d"
    [ "$d" -eq 0 ] || fail "$t ms: the window differs from the capture's $size still by $d"
    touch "$work/go"
done
status=0
wait $pid || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/err")"
echo "ok: $1 shows the capture's $size stills"
