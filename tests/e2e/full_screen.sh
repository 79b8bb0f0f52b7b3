# The full-screen window on a 1024x768 screen, on a bare X server (no window manager,
# as with a plain xinit or a kiosk) and under a window manager (openbox): the window
# covers the screen and shows the whole frame, scaled. The screenshot is compared with
# the capture tool's still of the same moment scaled bilinearly to the screen, as SDL
# scales it. The clock is frozen at 51500 ms (scene 2, which remembers nothing) and the
# program is held after its 30th swap.
#   full_screen.sh bare|openbox    (run on a 1024x768 screen)
. "$(dirname "$0")/common.sh"
: "${VELMORA_CAPTURE:?}"
case $1 in
bare) ;;
openbox)
    openbox >"$work/openbox.log" 2>&1 &
    wm=$!
    trap 'kill $wm 2>/dev/null; rm -rf "$work"' EXIT
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        running $wm || fail "openbox ended before it managed the screen"
        pending "openbox to manage the screen"
        sleep 0.05
    done
    ;;
*) fail "usage: full_screen.sh bare|openbox" ;;
esac
screen=$(xwininfo -root | awk '/-geometry/ { print $2 }')
[ "$screen" = 1024x768+0+0 ] || fail "the screen is $screen, not 1024x768"

env SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_FREEZE=51500 \
    VELMORA_PAUSE_AT=30 VELMORA_PAUSE_DIR="$work" timeout -k 5 "$(left)" "$VELMORA_PROGRAM" \
    >"$work/out" 2>"$work/err" &
pid=$!
waitfor "$work/paused" $pid
window=$(xwininfo -root -tree | grep '"Velmorashine"')
echo "$1: $window"
import -window root "$work/screen.png"

"$VELMORA_CAPTURE" --fps 4 --at 51500 --out "$work/still" 2>"$work/capture.err" ||
    fail "capture: $(cat "$work/capture.err")"
convert "$work/still/051500.png" -filter Triangle -resize '1024x768!' "$work/scaled.png"
out=$(compare -metric PAE "$work/screen.png" "$work/scaled.png" null: 2>&1 || true)
d=$(awk -v s="$out" 'BEGIN { n = split(s, a, /[()]/); printf "%d\n", a[2] * 255 + 0.5 }')
echo "$1: the screen against the still scaled to it: largest channel difference $d"
echo "$window" | grep -q ' 1024x768+0+0 ' || fail "the window does not cover the screen: $window"
# One step of 255 for the rounding of the two bilinear filters; a frame cut or shifted
# differs by far more.
[ "$d" -le 2 ] || fail "the screen is not the whole frame (difference $d)"

touch "$work/go"
xdotool key Escape
status=0
wait $pid || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
echo "ok"
