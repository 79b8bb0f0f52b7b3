# Without any display the program still ends with status 0 (SDL may fall back to an
# offscreen driver and run the show unseen). When SDL cannot start video at all the
# program ends at once: no frame, and no audio opened, so not even the audio message
# although the audio driver given would fail.
. "$(dirname "$0")/common.sh"
unset DISPLAY WAYLAND_DISPLAY
show none "$VELMORA_PROGRAM" VELMORA_TICK_STEP=1000
[ "$status" -eq 0 ] || fail "without a display: exit status $status"
echo "without a display: $(swaps none) swaps"

show failed "$VELMORA_PROGRAM" VELMORA_TICK_STEP=1000 SDL_VIDEODRIVER=velmora-no-such-driver \
    SDL_AUDIODRIVER=alsa AUDIODEV=velmora-no-such-device
[ "$status" -eq 0 ] || fail "failed video: exit status $status"
[ "$(swaps failed)" -eq 0 ] || fail "failed video: $(swaps failed) swaps"
[ ! -s "$work/failed.out" ] || fail "failed video: printed $(cat "$work/failed.out")"
echo "ok"
