# The window while the show runs: caption, size, a white picture, and no pointer even
# after the mouse moves over it. The clock is frozen at 244500 ms, where no scene draws,
# and the shim holds the program after its third swap while the window is inspected.
. "$(dirname "$0")/common.sh"
: "${VELMORA_XPOKE:?}"
env SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_FREEZE=244500 \
    VELMORA_PAUSE_AT=3 VELMORA_PAUSE_DIR="$work" timeout -k 5 "$(left)" "$VELMORA_PROGRAM" \
    >"$work/out" 2>"$work/err" &
pid=$!
waitfor "$work/paused" $pid

info=$(xwininfo -root -tree)
echo "$info" | grep -q '"Velmorashine": ("velmorashine" "velmorashine")  640x480+' ||
    fail "no 640x480 window captioned Velmorashine in: $info"
import -window root "$work/shot.png"
# Every pixel white: the darkest channel value over the whole screen is the maximum.
darkest=$(convert "$work/shot.png" -format '%[fx:round(255*minima)]' info:)
[ "$darkest" -eq 255 ] || fail "the screenshot is not white (darkest value $darkest)"
"$VELMORA_XPOKE" move 100 100
"$VELMORA_XPOKE" move 400 300
cursor=$("$VELMORA_XPOKE" cursor)
[ "$cursor" = hidden ] || fail "the pointer is $cursor"

touch "$work/go"
xdotool key Escape
status=0
wait $pid || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
echo "ok: caption, 640x480, white, no pointer"
