# The "please wait..." frame is drawn in white on white: held on its swap (the first),
# the screen shows nothing but white.
. "$(dirname "$0")/common.sh"
env SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_FREEZE=244500 \
    VELMORA_PAUSE_AT=1 VELMORA_PAUSE_DIR="$work" timeout -k 5 "$(left)" "$VELMORA_PROGRAM" \
    >"$work/out" 2>"$work/err" &
pid=$!
waitfor "$work/paused" $pid
import -window root "$work/shot.png"
darkest=$(convert "$work/shot.png" -format '%[fx:round(255*minima)]' info:)
touch "$work/go"
xdotool key Escape
wait $pid || true
[ "$darkest" -eq 255 ] || fail "the waiting frame is not white (darkest value $darkest)"
echo "ok: the waiting frame is white"
